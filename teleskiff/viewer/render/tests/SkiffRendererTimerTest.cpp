// The refresh timer's idle rule and its hand-over with the read loop, overlay messages, the
// full-screen hint, framebuffer resizes while frames run, and the activity reports of a focused
// window, with a real view on the test's Xvfb.

#include "EventLoopWait.h"
#include "HookedRefreshTimer.h"
#include "ImageComparison.h"
#include "OverlayBox.h"
#include "OverlayMessage.h"
#include "ReadLoopWriter.h"
#include "RendererFixture.h"
#include "ViewerNotifications.h"
#include "XIdleTime.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One snapshot per drawing pass, taken by the listener that recordPasses installs: the frame
// cycle's change counter, whether the refresh timer was running, whether an overlay text was set,
// and when the pass ran.
struct Pass {
    std::int16_t counter;
    bool timerRunning;
    bool overlay;
    Clock::time_point at;
};

class SkiffRendererTimerTest : public RendererFixture {
protected:
    // Call after start, so view_ and renderer_ exist, and before the action under test, so its
    // passes are caught; earlier snapshots are dropped so each test sees only its own passes.
    void recordPasses() {
        passes_.clear();
        view_->setPassListener([this] {
            passes_.push_back({renderer_->frames().changeCounter(), renderer_->frames().timerRunning(),
                               renderer_->overlayText().has_value(), Clock::now()});
        });
    }

    // Only the counters of the recorded passes, in pass order, so a whole count-down can be
    // compared as one vector.
    std::vector<std::int16_t> counters() const {
        std::vector<std::int16_t> values;
        for (const Pass& pass : passes_) values.push_back(pass.counter);
        return values;
    }

    // In these tests the flag reads 1 while the timer is stopped and the renderer waits to be told
    // of changes, and 0 once a server message has asked for drawing and the timer runs.
    std::uint8_t notifyFlag() const { return screen_->screenstruct()->notifyofscreenchanges.load(); }

    // A framebuffer of one colour, drawn and gone idle.
    void paintAndSettle(std::uint32_t pixel) {
        ReadLoopWriter writer(*screen_);
        // The coordinates are ignored, so every pixel gets the same value.
        writer.fillWith([pixel](std::uint32_t, std::uint32_t) { return pixel; });
        writer.endMessage();
        // Once idle, the timer has stopped and no update is pending, so the overlay tests start
        // from a drawn, settled frame.
        ASSERT_TRUE(waitUntilIdle());
    }

    // Filled by the pass listener on the event-loop thread, and read only after the event loop has
    // been spun.
    std::vector<Pass> passes_;
};

TEST_F(SkiffRendererTimerTest, OneUpdateThenNothingCountsDownAndStopsAtTheThirdIdleTick) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    // Right after start nothing is pending, so the renderer already asks to be told of changes.
    ASSERT_EQ(notifyFlag(), 1);
    recordPasses();
    ReadLoopWriter writer(*screen_);

    // The flag was up, so this message asks for drawing, which lowers the flag and starts the
    // timer.
    EXPECT_TRUE(writer.message({10, 10, 20, 20}, 0xff0000));
    EXPECT_EQ(notifyFlag(), 0);
    ASSERT_TRUE(waitUntilIdle());

    // The upload, then 5 -> 4 -> 3, 3 -> 2 -> 1, and 1 -> 0, which stops without drawing.
    EXPECT_EQ(counters(), (std::vector<std::int16_t>{5, 3, 1, 0}));
    // The last pass is the one that stopped the timer, which is why the flag is back up.
    EXPECT_FALSE(passes_.back().timerRunning);
    EXPECT_EQ(notifyFlag(), 1);
    // The next server message asks again and starts the timer.
    EXPECT_TRUE(writer.message({40, 10, 20, 20}, 0x00ff00));
    EXPECT_TRUE(renderer_->frames().timerRunning());
    EXPECT_EQ(notifyFlag(), 0);
}

TEST_F(SkiffRendererTimerTest, ARedrawRequestWithNoChangedTileLowersTheCounterByOneOnly) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    recordPasses();
    // A redraw request that changes no tile starts the count one lower than an upload: 4, 2, 0
    // against 5, 3, 1, 0, one pass fewer.
    renderer_->setNeedsDisplay(true);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(counters(), (std::vector<std::int16_t>{4, 2, 0}));
    EXPECT_EQ(notifyFlag(), 1);
}

TEST_F(SkiffRendererTimerTest, AnOverlayKeepsTheTimerAliveAndASecondMessageRestartsItsFiveSeconds) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    recordPasses();
    renderer_->startOverlay("first message");
    // Ten passes let the first message show for a while before it is replaced.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return passes_.size() >= 10; }));
    // Taken before the second startOverlay, so the span measured from here is never shorter than
    // the real one.
    const Clock::time_point second = Clock::now();
    renderer_->startOverlay("second message");
    EXPECT_EQ(renderer_->overlayText(), "second message");
    // Waits for both the message to go and the timer to idle out afterwards.
    ASSERT_TRUE(
        platform::spinEventLoopUntil([&] { return !renderer_->overlayText() && !renderer_->frames().timerRunning(); }));

    // The first pass without a text marks when the message disappeared.
    const auto gone = std::find_if(passes_.begin(), passes_.end(), [](const Pass& pass) { return !pass.overlay; });
    ASSERT_NE(gone, passes_.end());
    // Measured from the second message, not the first: the second restarts the full
    // overlayMilliseconds.
    EXPECT_GE(gone->at - second, std::chrono::milliseconds(SkiffRenderer::overlayMilliseconds));
    // While a message shows, each pass keeps the counter at idleTicks, so the timer never counts
    // down to a stop.
    for (auto pass = passes_.begin(); pass != gone; ++pass) {
        EXPECT_TRUE(pass->timerRunning);
        EXPECT_EQ(pass->counter, FrameCycle::idleTicks);
    }
    // The frame without the message was drawn, then the timer idled out.
    EXPECT_EQ(gone->counter, 4);
}

TEST_F(SkiffRendererTimerTest, AnOverlayDarkensHalfTheBackgroundInItsBoxWithTheTextInWhite) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 1024, 768, 1024, 768));
    // Even channels, so half the background is exact: 200/120/60 becomes 100/60/30.
    const ChannelImage::Pixel background{200, 120, 60};
    paintAndSettle(ScreenLayout::rgb32.pixel(background));
    const std::string text = "Press CMD-f to exit fullscreen";
    renderer_->startOverlay(text);
    const ChannelImage frame = channelsOf(view_->nextFrame());
    ASSERT_EQ(frame.width, 1024u);

    const OverlayMessage message(text);
    // The message and its box are rebuilt from the same classes, so the expected geometry is
    // worked out the same way as the drawn one.
    const OverlayBox box = OverlayBox::around(message.width(), message.height(), 1024, 768);
    // Tests the pixel centre against the box shrunk by inset on every side; an inset of -1 grows
    // it by one pixel, 1 shrinks it by one, so the one-pixel band around each edge is left
    // unchecked.
    const auto inBox = [&](std::size_t x, std::size_t y, float inset) {
        return x + 0.5f >= box.x + inset && x + 0.5f < box.x + box.width - inset && y + 0.5f >= box.y + inset &&
               y + 0.5f < box.y + box.height - inset;
    };
    // The top of the text image is its baseline minus the ascent.
    const float textTop = box.baselineY - message.ascent();
    // The text image grown by one pixel on every side; these pixels may mix white text with the
    // darkened background.
    const auto inText = [&](std::size_t x, std::size_t y) {
        return x + 0.5f >= box.textX - 1 && x + 0.5f < box.textX + static_cast<float>(message.image().width()) + 1 &&
               y + 0.5f >= textTop - 1 && y + 0.5f < textTop + static_cast<float>(message.image().height()) + 1;
    };
    std::size_t outsideChanged = 0, marginWrong = 0, textWhite = 0, textDarker = 0;
    for (std::size_t y = 0; y < frame.height; ++y) {
        for (std::size_t x = 0; x < frame.width; ++x) {
            const ChannelImage::Pixel& pixel = frame.at(x, y);
            // Outside the box and its edge band the frame must equal the background exactly.
            if (!inBox(x, y, -1)) {
                outsideChanged += pixel != background;
            } else if (inText(x, y)) {
                textWhite += pixel[0] >= 250 && pixel[1] >= 250 && pixel[2] >= 250;
                // A text-area channel may be anything from half the background to white, but no
                // darker: with a channel of 200, a value of 98 counts because 99 < 100.
                for (std::size_t channel = 0; channel < 3; ++channel)
                    textDarker += pixel[channel] + 1 < background[channel] / 2;
            } else if (inBox(x, y, 1)) {
                // The margin must be half the background within 1: a channel of 120 must read 59
                // to 61.
                for (std::size_t channel = 0; channel < 3; ++channel)
                    marginWrong += std::abs(pixel[channel] - background[channel] / 2) > 1;
            }
        }
    }
    EXPECT_EQ(outsideChanged, 0u);
    EXPECT_EQ(marginWrong, 0u);
    EXPECT_EQ(textDarker, 0u);
    // More than 50 white pixels show that the text itself was drawn.
    EXPECT_GT(textWhite, 50u);
}

TEST_F(SkiffRendererTimerTest, FullScreenShowsTheHintAndLeavingRemovesItAtOnce) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    const ChannelImage::Pixel background{40, 80, 160};
    paintAndSettle(ScreenLayout::rgb32.pixel(background));
    const std::string hint = "Press CMD-CTRL-ESC to exit fullscreen";

    view_->setFullScreenForm(true, hint);
    // The renderer reacts to the form only when the context change is announced.
    view_->announceContextChange();
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return renderer_->overlayText() == hint; }));
    // The centre pixel of the 300x200 window no longer shows the background, so the hint was
    // drawn.
    EXPECT_NE(channelsOf(view_->nextFrame()).at(150, 100), background);

    view_->setFullScreenForm(false, hint);
    // Counted before the announcement, so the wait below ends on a pass that follows it.
    const int passesBefore = view_->passes();
    view_->announceContextChange();
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return view_->passes() > passesBefore; }));
    // The hint is gone after a single pass, not after overlayMilliseconds.
    EXPECT_EQ(renderer_->overlayText(), std::nullopt);
    const ChannelImage frame = channelsOf(view_->nextFrame());
    // Every pixel must be the background, so nothing of the hint box is left.
    EXPECT_EQ(std::count(frame.pixels.begin(), frame.pixels.end(), background),
              static_cast<std::ptrdiff_t>(frame.pixels.size()));
}

TEST_F(SkiffRendererTimerTest, AWindowedSizeLeavesAMessageThatCameBeforeIt) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    // Set before the form change: leaving full screen must not clear a message other than the
    // hint.
    renderer_->startOverlay("Connection lost.");

    view_->setFullScreenForm(false, "Press CMD-CTRL-ESC to exit fullscreen");
    const int passesBefore = view_->passes();
    view_->announceContextChange();
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return view_->passes() > passesBefore; }));
    EXPECT_EQ(renderer_->overlayText(), "Connection lost.");
}

TEST_F(SkiffRendererTimerTest, TheKeyHandlersOverlayNotificationShowsItsText) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    // The text travels in the dictionary under the key QBXContextDidResizeNotificationString.
    platform::NotificationCenter::defaultCenter().post(
        QBXContextShowOverlayStringNotification, &view_->openGLContext(),
        platform::plist::Dictionary{{QBXContextDidResizeNotificationString, "Keys go to the server"}});
    // Checked straight after post, so the message must already be set when post returns.
    EXPECT_EQ(renderer_->overlayText(), "Keys go to the server");
    EXPECT_TRUE(renderer_->frames().timerRunning());
    // Without a text there is nothing to show.
    platform::NotificationCenter::defaultCenter().post(QBXContextShowOverlayStringNotification,
                                                       &view_->openGLContext());
    // A post without a dictionary clears the message shown before and logs that no composition
    // could be made.
    EXPECT_EQ(renderer_->overlayText(), std::nullopt);
    EXPECT_TRUE(log_.containsText("Could not create composition"));
}

// The read loop writes after the renderer decided to stop and before it raised its flag: the
// read loop finds the flag down and posts nothing, so the renderer must see the change itself.
TEST_F(SkiffRendererTimerTest, AChangeBetweenTheIdleDecisionAndTheFlagIsDrawn) {
    // Ownership goes to start, so a reference is kept first to reach the hooks later.
    auto hooked = std::make_unique<HookedRefreshTimer>([this] { view_->update(); });
    HookedRefreshTimer& timer = *hooked;
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200, std::move(hooked)));
    // Starts true, so the wait below ends only once the hooked write has happened and found the
    // flag down.
    bool posted = true;
    // Runs between the renderer's idle decision and the raising of its flag; the write's result
    // says whether it posted.
    timer.beforeNextStop([&] { posted = ReadLoopWriter(*screen_).message({100, 80, 40, 30}, 0xffffff); });

    renderer_->setNeedsDisplay(true);
    // posted false means the read loop saw the flag down and sent nothing, so only the renderer
    // can notice the change.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return !posted; }));
    ASSERT_TRUE(waitUntilIdle());

    // Drawn by the frames the renderer went on with, not by a frame asked for here.
    skiffscreen& record = *screen_->screenstruct();
    // All change markers are back to zero, so the renderer took up the change itself.
    EXPECT_EQ(record.screenhaschanged.load(), 0);
    for (std::size_t tile = 0; tile < std::size_t{record.tilesx} * record.tilesy; ++tile)
        EXPECT_EQ(record.tilehaschanged[tile].load(), 0) << tile;
    EXPECT_EQ(notifyFlag(), 1);
    std::string difference;
    EXPECT_TRUE(waitForFrameShowingFramebuffer(ScreenLayout::rgb32, difference)) << difference;
}

// A producer thread resizes the framebuffer (between 32 and 16 bits) and writes into it, as the
// read loop does, while frames run; the last picture must be right.
TEST_F(SkiffRendererTimerTest, ResizesWhileFramesRunEndWithTheLastPictureRight) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    // Even resizes use rgb565 and odd ones rgb32, so after all eight the last layout is rgb32.
    constexpr int resizes = 8;
    std::atomic<bool> done{false};
    std::uint16_t lastWidth = 0, lastHeight = 0;
    const ScreenLayout* lastLayout = nullptr;
    std::thread producer([&] {
        // A fixed seed gives the same sizes and messages on every run.
        std::mt19937 random(5);
        for (int resize = 0; resize < resizes; ++resize) {
            const ScreenLayout& layout = resize % 2 == 0 ? ScreenLayout::rgb565 : ScreenLayout::rgb32;
            // Widths 100 to 499, heights 80 to 379.
            const auto width = static_cast<std::uint16_t>(100 + random() % 400);
            const auto height = static_cast<std::uint16_t>(80 + random() % 300);
            // If a resize fails the producer stops; lastLayout then holds the layout of the
            // previous resize, or null if none succeeded.
            if (!layout.resize(*screen_, width, height)) break;
            layout.paintPattern(*screen_);
            ReadLoopWriter writer(*screen_);
            for (int message = 0; message < 50; ++message)
                writer.message(
                    {static_cast<std::uint32_t>(random() % width), static_cast<std::uint32_t>(random() % height),
                     static_cast<std::uint32_t>(1 + random() % 150), static_cast<std::uint32_t>(1 + random() % 100)},
                    static_cast<std::uint32_t>(random()));
            // Written on the producer thread and read only after join, which orders the writes
            // before the reads.
            lastWidth = width;
            lastHeight = height;
            lastLayout = &layout;
        }
        done = true;
    });
    // The event loop is spun while the producer works, so frames run during the resizes.
    const bool finished = platform::spinEventLoopUntil([&] { return done.load(); });
    producer.join();
    // Asserted only after join, since leaving the test with a joinable std::thread would call
    // std::terminate.
    ASSERT_TRUE(finished);
    ASSERT_NE(lastLayout, nullptr);
    // 1:1 again, so the frame can be compared pixel for pixel.
    view_->resize(lastWidth, lastHeight);
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return renderer_->windowRectangle().width == lastWidth; }));
    ASSERT_TRUE(waitUntilIdle());
    std::string difference;
    EXPECT_TRUE(waitForFrameShowingFramebuffer(*lastLayout, difference)) << difference;
}

// While a focused window shows a changing screen, the X server's idle time is reset at most once
// a second, so it never grows much beyond a second (plus the longest wait between two frames);
// unfocused, it grows.
TEST_F(SkiffRendererTimerTest, AFocusedWindowShowingChangesKeepsTheDesktopActive) {
    ASSERT_TRUE(start(ScreenLayout::rgb32, 300, 200, 300, 200));
    ASSERT_TRUE(platform::xIdleTime().has_value());
    // With the idle time at 1500 ms or more first, a later sample below 1000 ms can only come from
    // a reset.
    ASSERT_TRUE(platform::spinEventLoopUntil([] { return *platform::xIdleTime() >= 1500ms; }));
    std::uint32_t colour = 0;
    QTimer changes;
    // Every 20 ms the top-left 50x50 square gets a new colour, 1, 2, 3 and so on, so the screen
    // keeps changing.
    QObject::connect(&changes, &QTimer::timeout, [&] { ReadLoopWriter(*screen_).message({0, 0, 50, 50}, ++colour); });
    changes.start(20);
    std::vector<std::pair<Clock::time_point, std::chrono::milliseconds>> samples;
    view_->setPassListener([&] { samples.emplace_back(Clock::now(), *platform::xIdleTime()); });

    platform::NotificationCenter::defaultCenter().post(QBXContextDidBecomeKeyNotification, &view_->openGLContext());
    // The first sample under a second marks the first reset after the focus.
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return !samples.empty() && samples.back().second < 1000ms; }));
    const std::size_t firstReset = samples.size() - 1;
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return samples.back().first - samples[firstReset].first >= 3s; }));
    std::chrono::milliseconds longestIdle{0};
    Clock::duration longestGap{0};
    for (std::size_t index = firstReset + 1; index < samples.size(); ++index) {
        longestIdle = std::max(longestIdle, samples[index].second);
        longestGap = std::max(longestGap, samples[index].first - samples[index - 1].first);
    }
    // The allowance is a second, plus the longest gap between two frames, plus 250 ms: with a 40
    // ms gap the idle time may reach 1290 ms.
    EXPECT_LE(longestIdle, 1000ms + std::chrono::duration_cast<std::chrono::milliseconds>(longestGap) + 250ms);

    platform::NotificationCenter::defaultCenter().post(QBXContextDidResignKeyNotification, &view_->openGLContext());
    const std::size_t framesBefore = samples.size();
    // Once unfocused, the idle time grows past 2500 ms.
    EXPECT_TRUE(platform::spinEventLoopUntil([&] { return *platform::xIdleTime() >= 2500ms; }));
    // More than 30 passes in that time show that frames kept running, so the growth comes from
    // missing resets and not from missing frames.
    EXPECT_GT(samples.size(), framesBefore + 30);
    // The listener refers to local variables, so it is removed before they go out of scope.
    view_->setPassListener({});
}

}  // namespace
}  // namespace teleskiff
