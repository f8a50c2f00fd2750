/*
 * Tests the path by which the program reveals a file in a file manager, both from the helper call
 * and from the library window's Show Thumbnail command. A missing file, or a session bus that
 * cannot be reached, is reported by an alert before the call returns. Otherwise the fixture writes
 * a config and starts a private dbus-daemon from it, then points DBUS_SESSION_BUS_ADDRESS at that
 * daemon. A test may also register a stub under the org.freedesktop.FileManager1 name, on a
 * second, named connection. The stub keeps each request it receives as a list of URIs, and the
 * tests wait for that list by spinning the event loop; TearDown drops the stub's connection before
 * it stops the daemon.
 */
#include "Cinebrook_AppDelegate.h"
#include "EventLoopWait.h"
#include "HelperExtension.h"
#include "MainInterface.h"
#include "NoDesktopOpener.h"
#include "PeerProcess.h"
#include "ProgramSearch.h"
#include "RecordKeys.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "StubFileManager.h"
#include "ThumbsExtension.h"

#include <QAction>
#include <QDBusConnection>
#include <QImage>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace cinebrook::testing {
namespace {

namespace helper = helperExtension_;

// Only the address of this int is passed as the sender of each reveal; its value is never read in
// this file.
int sender = 0;

// Paths are handed over and compared in the form std::filesystem::path::string gives, so the
// expected texts match exactly what the code under test received.
QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

TEST(HelperExtension, RevealingAMissingFileSaysSo) {
    platform::testpeers::ScratchFolder scratch;
    const QString missing = text(scratch.path() / "gone.mov");
    ScriptedAlertPresenter alerts({1000});
    // No file is written at this path, so the alert quotes the path just as it was given.
    helper::showFileInFinder(alerts, &sender, missing);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].messageText, QStringLiteral("File is not found."));
    EXPECT_EQ(alerts.shown()[0].informativeText, QStringLiteral("Check file \"%1\"").arg(missing));
}

// Without a session bus no answer would ever come: the folder is opened at once, or, with nothing
// that opens folders either, an alert says so at once.
TEST(HelperExtension, WithoutASessionBusAnAlertSaysSoAtOnce) {
    platform::testpeers::ScratchFolder scratch;
    const QString file = text(scratch.path() / "clip.mov");
    std::ofstream(scratch.path() / "clip.mov") << "movie";
    // The caller's bus address is kept so that it can be put back right after the call, or unset
    // again if there was none. The scratch path used in its place has no socket behind it.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString("unix:path=" + (scratch.path() / "no-bus").string()));
    const NoDesktopOpener noOpener;
    ScriptedAlertPresenter alerts({firstButtonAnswer});
    helper::showFileInFinder(alerts, &sender, file);
    if (address.isEmpty()) qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    // Exactly one alert must exist by the time the call returns, with no event loop run in
    // between.
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].messageText, QStringLiteral("File manager is not found."));
    EXPECT_EQ(alerts.shown()[0].informativeText, QStringLiteral("Can not show \"%1\"").arg(file));
}

// A session bus of the test's own, which starts no services of the machine's (a real file
// manager among them): what answers on it is what the case puts there.
class RevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!platform::testpeers::findProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
        const std::filesystem::path config = scratch_.path() / "bus.conf";
        // The daemon listens on a unix socket inside the scratch folder and allows any name to be
        // owned and any message to be sent, so the stub can take the file manager's name.
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:path="
                              << (scratch_.path() / "bus").string()
                              << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        // --print-address writes out the address the daemon listens on, and --nofork keeps the
        // daemon in the started process rather than a background one.
        bus_.emplace(platform::testpeers::PeerProcess::Options{
            .arguments = {"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address"},
            .logFile = scratch_.path() / "dbus-daemon.log"});
        // Polls the daemon's log until a line starting with unix: appears, and takes the last such
        // line as the address. If spinUntil gives up, the log is printed with the failure.
        ASSERT_TRUE(spinUntil([&] {
            for (const QString& line : QString::fromStdString(bus_->logText()).split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("unix:"))) address_ = line.trimmed();
            return !address_.isEmpty();
        })) << bus_->logText();
        // Read by the program each time it reaches for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }

    void TearDown() override {
        // The name must match the one used in putFileManagerOnTheBus. The connection is dropped
        // only if that method ran, and always before the daemon stops.
        if (stubConnection_) QDBusConnection::disconnectFromBus(QStringLiteral("stub file manager"));
        if (bus_) bus_->stop();
    }

    void putFileManagerOnTheBus() {
        // This named connection is separate from the program's own connection, so requests reach
        // the stub through the daemon.
        stubConnection_.emplace(QDBusConnection::connectToBus(address_, QStringLiteral("stub file manager")));
        ASSERT_TRUE(stubConnection_->isConnected());
        // The object path and the service name are the ones the stub must answer under;
        // ExportAllSlots makes each public slot of the stub callable over the bus.
        ASSERT_TRUE(stubConnection_->registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager_,
                                                    QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(stubConnection_->registerService(QStringLiteral("org.freedesktop.FileManager1")));
    }

    platform::testpeers::ScratchFolder scratch_;
    StubFileManager fileManager_;

private:
    std::optional<platform::testpeers::PeerProcess> bus_;
    QString address_;
    std::optional<QDBusConnection> stubConnection_;
};

TEST_F(RevealTest, TheFileManagerIsAskedToShowTheFileByItsAbsoluteUri) {
    putFileManagerOnTheBus();
    // A quote, a semicolon, a hash and a question mark must all be escaped in a URI, so a raw or
    // partly escaped name fails the strict parse below.
    const std::string name = "it's; \"odd\" #1 ?.mov";
    std::ofstream(scratch_.path() / name) << "movie";
    // The relative name passed below resolves against this folder, so the URI that arrives must
    // carry the absolute scratch path.
    ASSERT_EQ(::chdir(scratch_.path().c_str()), 0);
    ScriptedAlertPresenter alerts;
    helper::showFileInFinder(alerts, &sender, QString::fromStdString(name));
    ASSERT_TRUE(spinUntil([&] { return !fileManager_.shownItems.isEmpty(); }));
    ASSERT_EQ(fileManager_.shownItems.size(), 1);
    const QStringList uris = fileManager_.shownItems.front();
    ASSERT_EQ(uris.size(), 1);
    // StrictMode rejects characters a valid URI may not hold unescaped, so isValid checks the
    // encoding and not only the path.
    const QUrl uri(uris.front(), QUrl::StrictMode);
    EXPECT_TRUE(uri.isValid());
    EXPECT_EQ(uri.scheme(), QStringLiteral("file"));
    EXPECT_EQ(uri.toLocalFile(), text(scratch_.path() / name));
    EXPECT_TRUE(alerts.shown().empty());
}

// The Item menu's Show Thumbnail command on the library window as the program makes it: it
// follows the preview, and reveals the previewed item's thumbnail file.
TEST_F(RevealTest, ShowThumbnailRevealsThePreviewedItemsThumbnailFile) {
    putFileManagerOnTheBus();
    Cinebrook_AppDelegate::setupDefaults();
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    platform::objectstore::ObjectContext& context = *interface.appDelegate().managedObjectContext();
    // This library record, id 00000007, gets its thumbnail file from createThumbsImage below; the
    // movie file named by filePath is never created.
    const platform::objectstore::ObjectRef item = context.insertObject(recordKeys::filelist);
    item->setValue(recordKeys::uniqueId, QStringLiteral("00000007"));
    item->setValue(recordKeys::title, QStringLiteral("Seven"));
    item->setValue(recordKeys::filePath, text(scratch_.path() / "seven.mp4"));
    item->setValue(recordKeys::hasImage, true);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(thumbsExtension_::createThumbsImage(picture, QStringLiteral("00000007"), true, &alerts));
    // The inserted record is processed before it is selected.
    context.processPendingChanges();

    QAction* command = interface.showThumbnailAction();
    // The same action object appears both in the Item menu and among cmFilelist's actions.
    ASSERT_TRUE(interface.itemMenu()->actions().contains(command));
    ASSERT_TRUE(interface.cmFilelist()->actions().contains(command));
    EXPECT_FALSE(command->isEnabled()) << "nothing previewed";
    // Selecting the record in the file list controller makes it the previewed item, which enables
    // the command; clearing the selection below disables it again.
    interface.filelistArrayController().setSelectedObjects({item});
    EXPECT_TRUE(command->isEnabled());

    command->trigger();
    ASSERT_TRUE(spinUntil([&] { return !fileManager_.shownItems.isEmpty(); }));
    ASSERT_EQ(fileManager_.shownItems.front().size(), 1);
    const QString shown = QUrl(fileManager_.shownItems.front().front()).toLocalFile();
    // The file revealed is the thumbnail path that thumbsExtension_ reports, not the movie's
    // filePath.
    EXPECT_EQ(shown, thumbsExtension_::getThumbsImagePath(QStringLiteral("00000007")));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/thumbs/00000007.png"))) << shown.toStdString();
    EXPECT_TRUE(alerts.shown().empty());

    interface.filelistArrayController().setSelectedObjects({});
    EXPECT_FALSE(command->isEnabled());
}

// No file manager answers and nothing opens the folder instead: the user is told, once the bus
// has answered, rather than left waiting for a window that never comes.
TEST_F(RevealTest, WithoutAFileManagerOrAFolderOpenerAnAlertSaysSo) {
    const std::filesystem::path file = scratch_.path() / "clip.mov";
    std::ofstream(file) << "movie";
    // No stub is registered, so nothing owns the file manager's name on this bus. The alert comes
    // only after the bus replies, which is why the test waits for it.
    const NoDesktopOpener noOpener;
    ScriptedAlertPresenter alerts({firstButtonAnswer});
    helper::showFileInFinder(alerts, &sender, text(file));
    ASSERT_TRUE(spinUntil([&] { return !alerts.shown().empty(); }));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].messageText, QStringLiteral("File manager is not found."));
    EXPECT_EQ(alerts.shown()[0].informativeText, QStringLiteral("Can not show \"%1\"").arg(text(file)));
    // The scripted firstButtonAnswer answers this single button.
    EXPECT_EQ(alerts.shown()[0].buttonTitles, QStringList{QStringLiteral("Cancel")});
}

}  // namespace
}  // namespace cinebrook::testing
