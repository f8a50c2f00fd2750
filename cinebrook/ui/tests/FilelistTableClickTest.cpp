// Rows of the item table picked with the mouse and Ctrl held, through XTest on the binary's own
// X server, as a user picks several rows.
#include "EventLoopWait.h"
#include "FilelistTableView.h"
#include "LibraryWindowTest.h"
#include "XTestInput.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cinebrook::testing {
namespace {

// The mouse buttons let go anywhere in the program, the item menu's included.
class ReleaseCounter : public QObject {
public:
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) ++releases;
        return QObject::eventFilter(watched, event);
    }
};

class FilelistTableClickTest : public LibraryWindowTest {
protected:
    void SetUp() override {
        LibraryWindowTest::SetUp();
        for (const char* title : {"Beach day", "clip_b", "clip_c"})
            insertItem(QString::fromLatin1(title), QStringLiteral("/nowhere/%1.mp4").arg(QString::fromLatin1(title)));
        interface().appDelegate().managedObjectContext()->processPendingChanges();
        interface().viewMain().changeTabViewMainIndex(0);
        interface().mainWindow().resize(1000, 700);
        interface().mainWindow().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&interface().mainWindow()));
        qApp->installEventFilter(&releases_);
    }
    void TearDown() override {
        qApp->removeEventFilter(&releases_);
        LibraryWindowTest::TearDown();
    }

    FilelistTableView& table() { return interface().filelistTableView(); }
    QMenu& itemMenu() { return *interface().cmFilelist(); }

    // A click at x in the row, with Ctrl held when asked; back once the program has had the
    // release. Points a click apart are far enough apart not to make a double click.
    bool click(int row, int x, unsigned button, bool withControl) {
        const QPoint inViewport(x, table().rowViewportPosition(row) + table().rowHeight(row) / 2);
        const QPoint onScreen = table().viewport()->mapToGlobal(inViewport);
        const int before = releases_.releases;
        const std::uint32_t control = input_.keyCodeOf("LCTL");
        input_.movePointer(onScreen.x(), onScreen.y());
        if (withControl) input_.pressKey(control);
        input_.clickButton(button);
        if (withControl) input_.releaseKey(control);
        return spinUntil([&] { return releases_.releases > before; });
    }

    ReleaseCounter releases_;
    platform::XTestInput input_;
};

TEST_F(FilelistTableClickTest, CtrlClickTogglesTheRowAndOnlyTheRightButtonOpensTheItemMenu) {
    ASSERT_EQ(filelist().arrangedObjects().size(), 3u);
    const struct {
        const char* what;
        std::vector<int> before;
        int row;
        unsigned button;  // X's: 1 left, 3 right
        bool withControl;
        std::vector<int> after;
        bool menuOpens;
    } cases[] = {
        {"Ctrl+click on a second row", {0}, 1, 1, true, {0, 1}, false},
        {"Ctrl+click on a third row", {0, 1}, 2, 1, true, {0, 1, 2}, false},
        {"Ctrl+click on a selected row", {0, 1}, 1, 1, true, {0}, false},
        {"Ctrl+click on the only selected row", {2}, 2, 1, true, {}, false},
        {"right button on another row", {0}, 2, 3, false, {2}, true},
    };
    int x = 30;
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        filelist().setSelectionIndexes(sample.before);
        ASSERT_TRUE(click(sample.row, x += 40, sample.button, sample.withControl));
        EXPECT_EQ(filelist().selectionIndexes(), sample.after);
        EXPECT_EQ(itemMenu().isVisible(), sample.menuOpens);
        itemMenu().hide();
    }
}

}  // namespace
}  // namespace cinebrook::testing
