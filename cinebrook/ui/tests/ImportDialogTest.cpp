#include "CommandResult.h"
#include "EventLoopWait.h"
#include "LibraryWindowTest.h"
#include "ModalWidgetDriver.h"
#include "OpenPanel.h"
#include "RecordKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace cinebrook::testing {
namespace {

// Through the X server to the focused window, as a user's keyboard.
bool typeText(const QString& text) {
    return platform::testpeers::runCommand({"xdotool", "type", "--delay", "20", text.toStdString()}).exitStatus == 0;
}
bool pressReturn() { return platform::testpeers::runCommand({"xdotool", "key", "--clearmodifiers", "Return"}).exitStatus == 0; }

// What the import dialog looked like after the first Return.
struct FirstReturn {
    bool dialogOpen = false;
    bool listOpen = true;
    QString text;
};

// Message boxes the file dialog puts up (a name that is not there) are closed as they show,
// so a test of a dialog that misbehaves ends instead of waiting on them.
class MessageBoxCloser {
public:
    MessageBoxCloser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++closed_;
                box->reject();
            }
        });
        timer_.start();
    }
    int closed() const { return closed_; }

private:
    QTimer timer_;
    int closed_ = 0;
};

struct TypedCase {
    const char* name;
    int charactersLeftOut;  // of the folder's path
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

// The library window and its import dialog on an X server, typed into through XTest.
class ImportDialogTest : public LibraryWindowTest, public ::testing::WithParamInterface<TypedCase> {
protected:
    // Three movies in a folder, made last name first.
    QString newFolder() {
        for (const char* name : {"c new.mp4", "b new.mp4", "a new.mp4"}) copyMovie(QStringLiteral("new movies/") + QLatin1String(name));
        return scratchPath(QStringLiteral("new movies"));
    }
    QStringList selectedNames() {
        QStringList names;
        for (const auto& record : filelist().selectedObjects())
            names.append(QFileInfo(record->stringValue(recordKeys::filePath)).fileName());
        return names;
    }

    // Types into the file name field until the completion list shows, presses Return, and
    // presses it once more when the dialog is still there.
    static void typeWithTheListOpenAndReturnTwice(OpenPanel& panel, const QString& typed, FirstReturn& first) {
        auto* edit = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->completer(), nullptr);
        QAbstractItemView* list = edit->completer()->popup();
        panel.activateWindow();
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
        ASSERT_TRUE(spinUntil([&] { return edit->hasFocus(); }));
        ASSERT_TRUE(typeText(typed));
        ASSERT_TRUE(spinUntil([&] { return edit->text() == typed && list->isVisible(); })) << edit->text().toStdString();
        ASSERT_TRUE(pressReturn());
        ASSERT_TRUE(spinUntil([&] { return !list->isVisible() || !panel.isVisible(); }));
        first.dialogOpen = panel.isVisible();
        first.listOpen = list->isVisible();
        first.text = edit->text();
        if (first.dialogOpen) {
            ASSERT_TRUE(pressReturn());
        }
    }
};

// As file dialogs do: the first Return takes the completion, the second opens what it names.
TEST_P(ImportDialogTest, ReturnWithTheCompletionListOpenTakesTheCompletionAndTheNextImports) {
    const QString folder = newFolder();
    const QString typed = folder.left(folder.size() - GetParam().charactersLeftOut);
    interface().mainWindow().show();
    interface().mainWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&interface().mainWindow()));

    const MessageBoxCloser boxes;
    FirstReturn first;
    auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
        typeWithTheListOpenAndReturnTwice(panel, typed, first);
        if (panel.isVisible() && !spinUntil([&] { return !panel.isVisible(); })) panel.reject();
    });
    interface().viewMain().importItemWithSelect();

    EXPECT_TRUE(first.dialogOpen) << "the first Return imported";
    EXPECT_FALSE(first.listOpen);
    EXPECT_EQ(first.text, folder) << "the completion taken";
    EXPECT_EQ(boxes.closed(), 0) << "the file dialog did not find the name";
    EXPECT_EQ(selectedNames(), (QStringList{"a new.mp4", "b new.mp4", "c new.mp4"})) << "imported by the second Return";
}

INSTANTIATE_TEST_SUITE_P(Typed, ImportDialogTest,
                         ::testing::Values(TypedCase{"TheWholeFolderName", 0}, TypedCase{"TheStartOfItsName", 3}),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cinebrook::testing
