// What a frame costs and when it comes, on one thread: the read loop's messages are written by the
// test between ticks, so each case sets up exactly the moment it is about.

#include "FrameCycle.h"
#include "MainThreadQueue.h"
#include "ManualTicker.h"
#include "ReadLoopWriter.h"
#include "SkiffScreen.h"
#include "TileMirror.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace teleskiff {
namespace {

constexpr std::uint32_t red = 0x00ff0000;
// Inside the second tile of the top row of a 300x200 framebuffer (tiles of 128).
constexpr TileArea withinSecondTile{140, 10, 20, 20};
constexpr std::size_t secondTile = 1;

class FrameCycleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen_->resizeToWidth(300, 200, 4));
        cycle_ = std::make_unique<FrameCycle>(screen_, mirror_, ticker_, main_.runner());
        mirror_.attach(*cycle_);
        mirror_.setupTextures();
        cycle_->setNeedsDisplay(true);
        tickUntilIdle();
        ASSERT_FALSE(ticker_.running());
        ASSERT_TRUE(mirror_.lastFrameDrewEverything());
    }

    void tickUntilIdle() {
        while (ticker_.running()) cycle_->render();
    }

    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    MainThreadQueue main_;
    TileMirror mirror_;
    ManualTicker ticker_;
    std::unique_ptr<FrameCycle> cycle_;
    ReadLoopWriter readLoop_{*screen_};
};

TEST_F(FrameCycleTest, ATickWithNothingNewTouchesNoGraphics) {
    cycle_->startTimer();
    const int begun = mirror_.framesBegun();

    EXPECT_FALSE(cycle_->frameWouldDraw());
    cycle_->render();

    EXPECT_EQ(mirror_.framesBegun(), begun);
}

TEST_F(FrameCycleTest, AFrameUploadsAndDrawsOnlyTheChangedTile) {
    cycle_->startTimer();
    readLoop_.message(withinSecondTile, red);

    ASSERT_TRUE(cycle_->frameWouldDraw());
    cycle_->render();

    EXPECT_EQ(mirror_.lastChangedTiles(), std::vector<std::size_t>{secondTile});
    EXPECT_FALSE(mirror_.lastFrameDrewEverything());
    EXPECT_TRUE(mirror_.showsFramebuffer(*screen_->screenstruct()));
}

// The timer has stopped: the read loop's message starts it and asks for a tick at once, rather
// than a whole interval later.
TEST_F(FrameCycleTest, AChangeAfterTheTimerStoppedAsksForATickAtOnce) {
    const int asked = ticker_.ticksAskedFor();

    EXPECT_TRUE(readLoop_.message(withinSecondTile, red));

    EXPECT_TRUE(ticker_.running());
    EXPECT_GT(ticker_.ticksAskedFor(), asked);
    cycle_->render();
    EXPECT_TRUE(mirror_.showsFramebuffer(*screen_->screenstruct()));
}

// A tick that found nothing while the timer goes on asks the read loop to tell of its next
// message, which then asks for a tick at once instead of waiting for the timer's phase.
TEST_F(FrameCycleTest, AChangeAfterAQuietTickAsksForATickAtOnce) {
    cycle_->startTimer();
    cycle_->render();
    ASSERT_TRUE(ticker_.running());
    const int asked = ticker_.ticksAskedFor();

    EXPECT_TRUE(readLoop_.message(withinSecondTile, red));

    EXPECT_GT(ticker_.ticksAskedFor(), asked);
}

// While changes keep coming the read loop is not asked to tell of each message: the ticks find them.
TEST_F(FrameCycleTest, WhileFramesFindChangesTheReadLoopPostsNothing) {
    cycle_->startTimer();
    readLoop_.message(withinSecondTile, red);
    cycle_->render();

    EXPECT_FALSE(readLoop_.message(withinSecondTile, 0x0000ff00));
}

// A tick that comes while an update is still being read draws its first rectangles; the rest,
// read after the tick, is drawn at the update's end, not a whole interval later.
TEST_F(FrameCycleTest, TheRestOfAnUpdateDrawnInPartAsksForATickAtItsEnd) {
    cycle_->startTimer();
    readLoop_.beginUpdate();
    readLoop_.fill(withinSecondTile, red);
    cycle_->render();
    ASSERT_EQ(mirror_.lastChangedTiles(), std::vector<std::size_t>{secondTile});
    const int asked = ticker_.ticksAskedFor();

    readLoop_.fill(TileArea{10, 150, 20, 20}, red);
    EXPECT_TRUE(readLoop_.endMessage());

    EXPECT_GT(ticker_.ticksAskedFor(), asked);
    cycle_->render();
    EXPECT_TRUE(mirror_.showsFramebuffer(*screen_->screenstruct()));
}

}  // namespace
}  // namespace teleskiff
