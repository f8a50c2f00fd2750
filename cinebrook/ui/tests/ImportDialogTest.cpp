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
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

// Texts in failure messages as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace cinebrook::testing {
namespace {

// Through the X server to the focused window, as a user's keyboard.
bool typeText(const QString& text) {
    return platform::testpeers::runCommand({"xdotool", "type", "--delay", "20", text.toStdString()}).exitStatus == 0;
}
bool pressKey(const char* key) { return platform::testpeers::runCommand({"xdotool", "key", "--clearmodifiers", key}).exitStatus == 0; }
bool pressReturn() { return pressKey("Return"); }
bool pressKeys(std::initializer_list<const char*> keys) {
    std::vector<std::string> command{"xdotool", "key", "--clearmodifiers"};
    command.insert(command.end(), keys.begin(), keys.end());
    return platform::testpeers::runCommand(command).exitStatus == 0;
}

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

// The completion list is made again whenever a folder it follows changes (other programs' files
// in /tmp while tests run side by side), which drops its highlight. A Return that would reach the
// list with nothing highlighted is held back here, so that the test highlights again first; the
// Down keys the list has had are counted.
class HighlightedReturnGate : public QObject {
public:
    explicit HighlightedReturnGate(QAbstractItemView& list) : list_(list) { list_.installEventFilter(this); }
    ~HighlightedReturnGate() override { list_.removeEventFilter(this); }

    int downs = 0;
    int heldBack = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &list_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down) ++downs;
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !list_.currentIndex().isValid()) {
            ++heldBack;
            return true;
        }
        return false;
    }

private:
    QAbstractItemView& list_;
};

struct TypedCase {
    const char* name;
    int charactersLeftOut;  // of the folder's path
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

// The library window and its import dialog on an X server, typed into through XTest.
class ImportDialogWindowTest : public LibraryWindowTest {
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

    // Types into the file name field until the completion list shows, highlights its first entry
    // with Down when asked, presses Return, and presses it once more when the dialog is still
    // there.
    static void typeWithTheListOpenAndReturnTwice(OpenPanel& panel, const QString& typed, bool highlightFirst, FirstReturn& first) {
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
        if (highlightFirst) {
            ASSERT_NO_FATAL_FAILURE(highlightFirstAndReturn(*list));
        } else {
            ASSERT_TRUE(pressReturn());
        }
        ASSERT_TRUE(spinUntil([&] { return !list->isVisible() || !panel.isVisible(); }));
        first.dialogOpen = panel.isVisible();
        first.listOpen = list->isVisible();
        first.text = edit->text();
        if (first.dialogOpen) {
            ASSERT_TRUE(pressReturn());
        }
    }

    // Down on a list with nothing highlighted highlights its first entry; Return then takes it.
    // The two keys go in one burst, so that a busy /tmp has the least time to make the list again
    // between them; a Return that still finds nothing highlighted is held back and tried again.
    static void highlightFirstAndReturn(QAbstractItemView& list) {
        HighlightedReturnGate gate(list);
        for (int tries = 0; tries < 60 && list.isVisible(); ++tries) {
            const int heldBack = gate.heldBack;
            ASSERT_TRUE(list.currentIndex().isValid() ? pressReturn() : pressKeys({"Down", "Return"}));
            ASSERT_TRUE(spinUntil([&] { return !list.isVisible() || gate.heldBack > heldBack; }));
        }
        ASSERT_FALSE(list.isVisible()) << "a Return with an entry highlighted";
        EXPECT_GT(gate.downs, 0) << "the entry was highlighted by the keyboard";
    }

    // Opens the dialog from the library window, types, presses Return twice, and waits for the
    // dialog to close.
    void importTypedWithReturnTwice(const QString& typed, bool highlightFirst, FirstReturn& first, int& boxesClosed) {
        interface().mainWindow().show();
        interface().mainWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&interface().mainWindow()));
        const MessageBoxCloser boxes;
        auto driver = actOnModal<OpenPanel>([&](OpenPanel& panel) {
            typeWithTheListOpenAndReturnTwice(panel, typed, highlightFirst, first);
            if (panel.isVisible() && !spinUntil([&] { return !panel.isVisible(); })) panel.reject();
        });
        interface().viewMain().importItemWithSelect();
        boxesClosed = boxes.closed();
    }
};

class ImportDialogTest : public ImportDialogWindowTest, public ::testing::WithParamInterface<TypedCase> {};

// As file dialogs do: the first Return takes the completion, the second opens what it names.
TEST_P(ImportDialogTest, ReturnWithTheCompletionListOpenTakesTheCompletionAndTheNextImports) {
    const QString folder = newFolder();
    const QString typed = folder.left(folder.size() - GetParam().charactersLeftOut);
    FirstReturn first;
    int boxesClosed = 0;
    importTypedWithReturnTwice(typed, false, first, boxesClosed);

    EXPECT_TRUE(first.dialogOpen) << "the first Return imported";
    EXPECT_FALSE(first.listOpen);
    EXPECT_EQ(first.text, folder) << "the completion taken";
    EXPECT_EQ(boxesClosed, 0) << "the file dialog did not find the name";
    EXPECT_EQ(selectedNames(), (QStringList{"a new.mp4", "b new.mp4", "c new.mp4"})) << "imported by the second Return";
}

struct FolderPathCase {
    const char* name;
    bool highlightFirst;
};

void PrintTo(const FolderPathCase& c, std::ostream* out) { *out << c.name; }

class FolderPathTest : public ImportDialogWindowTest, public ::testing::WithParamInterface<FolderPathCase> {};

// A folder's path typed to its end opens the list on the folder's files, listed in the file
// system's order. With none of them highlighted the first Return keeps the folder and the second
// imports all of its files in name order; a file highlighted is taken, and only it is imported.
TEST_P(FolderPathTest, ReturnKeepsTheTypedFolderUnlessAFileIsHighlightedAndTheNextImportsWhatItNames) {
    for (const char* name : {"clip 10.mp4", "clip 9.mp4", "Clip 2.mp4", "beach.mp4"}) copyMovie(QStringLiteral("day/") + QLatin1String(name));
    const QString typed = scratchPath(QStringLiteral("day/"));
    FirstReturn first;
    int boxesClosed = 0;
    importTypedWithReturnTwice(typed, GetParam().highlightFirst, first, boxesClosed);

    EXPECT_TRUE(first.dialogOpen) << "the first Return imported";
    EXPECT_FALSE(first.listOpen);
    EXPECT_EQ(boxesClosed, 0) << "the file dialog did not find the name";
    if (GetParam().highlightFirst) {
        const QFileInfo taken(first.text);
        EXPECT_EQ(taken.absolutePath() + QLatin1Char('/'), typed) << "a file of the folder taken: " << first.text.toStdString();
        EXPECT_EQ(selectedNames(), QStringList{taken.fileName()}) << "only the file taken imported by the second Return";
    } else {
        EXPECT_EQ(first.text, typed) << "the typed path kept";
        EXPECT_EQ(selectedNames(), (QStringList{"beach.mp4", "Clip 2.mp4", "clip 9.mp4", "clip 10.mp4"}))
            << "the whole folder imported by the second Return, in name order";
    }
}

INSTANTIATE_TEST_SUITE_P(TrailingSlash, FolderPathTest,
                         ::testing::Values(FolderPathCase{"NothingHighlighted", false}, FolderPathCase{"TheFirstFileHighlighted", true}),
                         [](const ::testing::TestParamInfo<FolderPathCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Typed, ImportDialogTest,
                         ::testing::Values(TypedCase{"TheWholeFolderName", 0}, TypedCase{"TheStartOfItsName", 3}),
                         [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cinebrook::testing
