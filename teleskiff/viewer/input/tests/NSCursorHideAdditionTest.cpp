// Pointer hiding as the X server shows it (XFixes) under the test's own Xvfb, with the pointer
// over one of our windows and real moves through XTest.

#include "EventLoopWait.h"
#include "NSCursorHideAddition.h"
#include "XCursorProbe.h"
#include "XTestInput.h"

#include <QCursor>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace teleskiff {
namespace {

// Counts the moves Qt delivers, to know when a move has been handled.
class MoveCountingWindow : public QWidget {
public:
    MoveCountingWindow() { setMouseTracking(true); }
    int moves() const { return moves_; }

protected:
    void mouseMoveEvent(QMouseEvent*) override { ++moves_; }

private:
    int moves_ = 0;
};

class NSCursorHideAdditionTest : public testing::Test {
protected:
    void SetUp() override {
        window_.setGeometry(0, 0, 300, 300);
        window_.show();
        input_.movePointer(100, 100);
        ASSERT_TRUE(platform::spinEventLoopUntil([this] { return window_.underMouse(); }));
        ASSERT_TRUE(shows(false));
        arrow_ = probe_.image();
    }

    void TearDown() override { NSCursorHideAddition::unhideForSure(); }

    // Waits until the server shows the pointer blank, or not.
    bool shows(bool blank) {
        return platform::spinEventLoopUntil([&] { return probe_.isBlank() == blank; });
    }

    // What the server shows once it has handled everything the application asked for so far.
    std::vector<std::uint32_t> settledImage() {
        QCoreApplication::processEvents();
        QGuiApplication::sync();
        return probe_.image();
    }

    MoveCountingWindow window_;
    platform::XTestInput input_;
    platform::XCursorProbe probe_;
    std::vector<std::uint32_t> arrow_;
};

TEST_F(NSCursorHideAdditionTest, HideForSureBlanksThePointerAndUnhideForSureShowsIt) {
    NSCursorHideAddition::hideForSure();
    EXPECT_TRUE(shows(true));
    NSCursorHideAddition::unhideForSure();
    EXPECT_TRUE(shows(false));
    EXPECT_EQ(settledImage(), arrow_);
}

TEST_F(NSCursorHideAdditionTest, TwoHidesAndOneUnhideLeaveThePointerVisible) {
    NSCursorHideAddition::hideForSure();
    NSCursorHideAddition::hideForSure();
    ASSERT_TRUE(shows(true));
    NSCursorHideAddition::unhideForSure();
    EXPECT_TRUE(shows(false));
}

TEST_F(NSCursorHideAdditionTest, UnhideWithNothingHiddenLeavesOtherCursorsAlone) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    const std::vector<std::uint32_t> cross = settledImage();
    ASSERT_NE(cross, arrow_);
    NSCursorHideAddition::unhideForSure();
    EXPECT_EQ(settledImage(), cross);
    QGuiApplication::restoreOverrideCursor();
}

TEST_F(NSCursorHideAdditionTest, HideUntilMovedEndsAtTheNextRealMove) {
    NSCursorHideAddition::hideUntilMoved();
    ASSERT_TRUE(shows(true));
    input_.movePointer(150, 140);
    EXPECT_TRUE(shows(false));
}

TEST_F(NSCursorHideAdditionTest, HidingUntilMovedTwiceStillEndsAtOneMove) {
    NSCursorHideAddition::hideUntilMoved();
    NSCursorHideAddition::hideUntilMoved();
    ASSERT_TRUE(shows(true));
    input_.movePointer(150, 140);
    EXPECT_TRUE(shows(false));
}

// A key while the pointer is hidden hides it again: the blank pointer stays as it is, with no
// arrow shown in between.
TEST_F(NSCursorHideAdditionTest, HidingUntilMovedAgainLeavesTheBlankPointerAlone) {
    NSCursorHideAddition::hideUntilMoved();
    ASSERT_TRUE(shows(true));
    settledImage();
    const int changesBefore = probe_.changes();
    NSCursorHideAddition::hideUntilMoved();
    NSCursorHideAddition::hideUntilMoved();
    settledImage();
    EXPECT_EQ(probe_.changes(), changesBefore);
    EXPECT_TRUE(probe_.isBlank());
}

TEST_F(NSCursorHideAdditionTest, UnhideForSureEndsHidingUntilMovedWithoutAMove) {
    NSCursorHideAddition::hideUntilMoved();
    ASSERT_TRUE(shows(true));
    NSCursorHideAddition::unhideForSure();
    EXPECT_TRUE(shows(false));
}

TEST_F(NSCursorHideAdditionTest, PointerHiddenBothWaysNeedsTheUnhideAfterTheMove) {
    NSCursorHideAddition::hideForSure();
    NSCursorHideAddition::hideUntilMoved();
    ASSERT_TRUE(shows(true));
    const int movesBefore = window_.moves();
    input_.movePointer(150, 140);
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return window_.moves() > movesBefore; }));
    EXPECT_TRUE(probe_.isBlank());
    NSCursorHideAddition::unhideForSure();
    EXPECT_TRUE(shows(false));
}

}  // namespace
}  // namespace teleskiff
