/*
 * Tests the main interface as a whole. It binds the shared controllers and the main window to the
 * one object context, saves through the Save command, lays out the default columns, and removes
 * half-written pictures at start. The quit sequence is run against a store that cannot be read, so
 * every quit with changes raises a save error and then a question. The alert dialog answers 1000
 * plus the position of the clicked button.
 */
#include "AlertDialog.h"
#include "CatalogueTestSupport.h"
#include "EventLoopWait.h"
#include "MainInterface.h"
#include "ScriptedAlertPresenter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;

// This question follows the save error when quitting with unsaved changes; the answer 1000 quits
// anyway and 1001 cancels.
const QString quitQuestion = QStringLiteral("Could not save changes while quitting. Quit anyway?");

TEST_F(FreshUserTest, InterfaceBindsTheSharedControllersToTheStore) {
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    ObjectContext* context = interface.appDelegate().managedObjectContext();
    EXPECT_EQ(interface.filelistArrayController().context(), context);
    // The playlist context of the table controller must be the same object as the file list's
    // context, not a copy.
    EXPECT_EQ(interface.tbArrayController().getManagedObjectContext(QStringLiteral("playlist")), context);
    EXPECT_EQ(interface.appDelegate().mainWindow(), &interface.mainWindow());
    EXPECT_EQ(interface.mainWindow().windowTitle(), QStringLiteral("Cinebrook"));
    // These regions are looked up by object name, so renaming a widget's object name fails this
    // test.
    for (const char* region : {"spvMain", "spvNavi", "spvHead", "playlistRegion", "previewRegion", "searchRegion", "resultRegion", "statusRegion"})
        EXPECT_NE(interface.mainWindow().findChild<QWidget*>(QLatin1String(region)), nullptr) << region;

    context->insertObject(u"filelist")->setValue(u"title", QStringLiteral("saved by the command"));
    // The inserted record is unsaved until this command runs, so finding its title in the file
    // proves the command wrote the store.
    interface.mainWindow().saveAction()->trigger();
    QFile store(storePath());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("saved by the command"));
    EXPECT_EQ(interface.mainWindow().saveAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(interface.mainWindow().quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
}

// A first start: every default column fits the table of the window at its default size, the
// last one reaching the right edge, and an empty table shows no horizontal scroll bar.
TEST_F(FreshUserTest, DefaultColumnsFillTheTableOfADefaultWindow) {
    ScriptedAlertPresenter alerts;
    MainInterface interface(alerts);
    interface.mainWindow().show();
    FilelistTableView& table = interface.filelistTableView();
    ASSERT_TRUE(spinUntil([&] { return table.viewport()->width() > 0 && table.isVisible(); }));
    // One more pass of the event loop lets the header finish resizing its sections to the new
    // viewport width.
    QCoreApplication::processEvents();

    const QHeaderView& header = *table.horizontalHeader();
    int lastVisual = -1;
    for (int visual = 0; visual < header.count(); ++visual)
        if (!header.isSectionHidden(header.logicalIndex(visual))) lastVisual = visual;
    ASSERT_GE(lastVisual, 0);
    const int last = header.logicalIndex(lastVisual);
    // The last visible column's right edge equals the viewport width exactly: any gap or overflow
    // fails.
    EXPECT_EQ(header.sectionViewportPosition(last) + header.sectionSize(last), table.viewport()->width());
    EXPECT_EQ(table.horizontalScrollBar()->maximum(), 0);
}

TEST_F(FreshUserTest, PicturesLeftHalfWrittenByACrashGoAtStart) {
    const QString thumbs = storeFolder() + "/thumbs";
    const QString chapters = storeFolder() + "/chapters/00000001";
    QDir().mkpath(thumbs);
    QDir().mkpath(chapters);
    // The unfinished files are hidden names that carry an extra part after the picture's file
    // name.
    const QStringList unfinished{thumbs + "/.00000001.png.a1B2c3", chapters + "/.15.png.Zz9Yy8"};
    // Kept are finished pictures, a hidden file without that extra part, a file that is not a
    // picture, and chapter pictures.
    const QStringList kept{thumbs + "/00000001.png", thumbs + "/.00000001.png", thumbs + "/notes.txt",
                           chapters + "/15.png"};
    for (const QString& path : unfinished + kept) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    ScriptedAlertPresenter alerts;
    // The clean-up runs while the interface is built, so nothing else has to be called before
    // checking the files.
    MainInterface interface(alerts);

    for (const QString& path : unfinished) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// A store that cannot be read is never saved over, so every quit with changes asks.
class UnsavableStoreTest : public FreshUserTest {
protected:
    // The store file holds text that is not a store, so the store cannot be read at start and
    // every later save fails.
    void SetUp() override {
        FreshUserTest::SetUp();
        QDir().mkpath(storeFolder());
        QFile damaged(storePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("damaged");
    }
};

TEST_F(UnsavableStoreTest, ClosingTheLastShownWindowWhicheverItIsRunsTheQuitSequence) {
    // The first answer goes to the error about the damaged store that is shown at start.
    ScriptedAlertPresenter alerts({1000});
    MainInterface interface(alerts);
    // Any insertion counts as an unsaved change, which makes closing try to save.
    interface.appDelegate().managedObjectContext()->insertObject(u"applist");
    MainWindow& window = interface.mainWindow();
    window.show();

    // 1000 dismisses the save error and 1001 cancels the quit question.
    alerts.script({1000, 1001});
    EXPECT_FALSE(window.close()) << "Cancel keeps the window";
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(alerts.shownMessages().last(), quitQuestion);

    QWidget otherWindow;  // as the log window
    otherWindow.show();
    QWidget toolWindow(nullptr, Qt::Tool);  // as the progress window
    toolWindow.show();
    // An empty script means any alert here would find no answer, so this close must ask nothing.
    alerts.script({});
    EXPECT_TRUE(window.close()) << "with another window shown, closing is not quitting";
    EXPECT_TRUE(toolWindow.close()) << "a tool window never counts";

    alerts.script({1000, 1001});
    // The ordinary other window is now the only shown window that counts, so closing it quits the
    // program and asks.
    EXPECT_FALSE(otherWindow.close()) << "the other window is the last now: Cancel keeps it";
    EXPECT_TRUE(otherWindow.isVisible());
    EXPECT_EQ(alerts.shownMessages().last(), quitQuestion);

    alerts.script({1000, 1000});
    EXPECT_TRUE(otherWindow.close()) << "Quit anyway lets it close";
    EXPECT_TRUE(alerts.allAnswered());
}

TEST_F(UnsavableStoreTest, QuittingAsksOnceWhileTheWindowsCloseOnTheWayOut) {
    ScriptedAlertPresenter alerts({1000});
    MainInterface interface(alerts);
    interface.appDelegate().managedObjectContext()->insertObject(u"applist");
    MainWindow& window = interface.mainWindow();
    window.show();
    alerts.script({1000, 1000});

    // The first terminate asks and quits; the second, after the window has closed, returns true
    // without showing any alert.
    EXPECT_TRUE(interface.terminate());
    window.close();
    EXPECT_TRUE(interface.terminate());

    EXPECT_TRUE(alerts.allAnswered());
    // Three alerts: the error at start, then one save error and one question from the single quit.
    EXPECT_EQ(alerts.shown().size(), 3u) << "the store's error at start, then one error and one question";
    EXPECT_FALSE(window.isVisible());
}

TEST(AlertDialogTest, AnswersWithTheButtonsPositionAndShowsPlainText) {
    AlertDialog dialog({QStringLiteral("<b>not bold</b>"), QStringLiteral("info"), {QStringLiteral("Add"), QStringLiteral("Skip"), QStringLiteral("Cancel")}, QStringLiteral("icon_alert")});
    // Markup in the message is shown as text, never rendered.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("messageText"))->textFormat(), Qt::PlainText);
    // The first button is the default, so Return answers 1000.
    EXPECT_TRUE(dialog.button(0)->isDefault());
    // The click is queued so it runs once `exec` has started its own event loop.
    QTimer::singleShot(0, &dialog, [&] { dialog.button(1)->click(); });
    EXPECT_EQ(dialog.exec(), 1001);
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    // Rejecting answers the last button, here the third at 1002.
    EXPECT_EQ(dialog.exec(), 1002) << "Escape answers Cancel";

    AlertDialog single({QStringLiteral("Failed"), QString(), {QStringLiteral("OK")}, QStringLiteral("icon_stop")});
    // An empty informative text leaves out that label completely.
    EXPECT_EQ(single.findChild<QLabel*>(QStringLiteral("informativeText")), nullptr);
    QTimer::singleShot(0, &single, [&] { single.reject(); });
    // With one button, rejecting answers that button, 1000.
    EXPECT_EQ(single.exec(), 1000);
}

}  // namespace
}  // namespace cinebrook::testing
