// Frames against a producer thread that works on the framebuffer as the read loop does: resizes
// while frames run, and changes that arrive while the refresh timer stops. The main thread is
// the test's own (queued handlers, a frame per tick while the timer runs), the textures are kept
// in memory, so these run under AddressSanitizer and ThreadSanitizer.

#include "FrameCycle.h"
#include "MainThreadQueue.h"
#include "ManualTicker.h"
#include "ReadLoopWriter.h"
#include "SkiffScreen.h"
#include "TileMirror.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;

constexpr auto patience = 60s;

// Busy for a while without sleeping, so that the other thread's timing decides the order.
void spin(std::uint32_t steps) {
    std::atomic<std::uint32_t> counter{0};
    for (std::uint32_t step = 0; step < steps; ++step) counter.fetch_add(1, std::memory_order_relaxed);
}

class FrameCycleProducerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen_->resizeToWidth(300, 200, 4));
        cycle_ = std::make_unique<FrameCycle>(screen_, mirror_, ticker_, main_.runner());
        mirror_.attach(*cycle_);
        // As the context set-up does: the texture grid, then a first frame.
        mirror_.setupTextures();
        cycle_->setNeedsDisplay(true);
        ASSERT_TRUE(runMainUntilSettled([] { return true; }));
        ASSERT_EQ(mirror_.gridsDrawn(), 1);
    }

    void TearDown() override {
        // The producer has ended before the cycle stops observing; after a failed assertion it
        // may still wait for the main thread.
        while (producer_.joinable() && !producerFinished_) main_.drain();
        if (producer_.joinable()) producer_.join();
        cycle_.reset();
    }

    // Runs the producer on a thread of its own; TearDown waits for it.
    void startProducer(std::function<void()> work) {
        producerFinished_ = false;
        producer_ = std::thread([this, work = std::move(work)] {
            work();
            producerFinished_ = true;
        });
    }

    // The main thread's share until the condition holds and nothing is left to do: queued
    // handlers, and one frame per tick while the timer runs. False when the patience ran out.
    bool runMainUntilSettled(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            const bool ranHandlers = main_.drain();
            if (ticker_.running()) {
                cycle_->render();
                continue;
            }
            if (!ranHandlers && condition()) return true;
            std::this_thread::yield();
        }
        return false;
    }

    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    MainThreadQueue main_;
    TileMirror mirror_;
    ManualTicker ticker_;
    std::unique_ptr<FrameCycle> cycle_;
    std::thread producer_;
    std::atomic<bool> producerFinished_{true};
    // The rounds of the idle-stop race: the main thread is stopping; the producer has written.
    std::atomic<bool> stopping_{false};
    std::atomic<bool> written_{false};
};

TEST_F(FrameCycleProducerTest, ResizesWhileFramesRunUploadEveryTileAgainAndLoseNoChange) {
    constexpr int resizes = 12;
    std::atomic<int> resizesDone{0};
    std::atomic<bool> producerDone{false};
    std::atomic<bool> producerStalled{false};
    startProducer([&] {
        std::mt19937 random(11);
        ReadLoopWriter writer(*screen_);
        for (int resize = 0; resize < resizes; ++resize) {
            const auto width = static_cast<std::uint16_t>(100 + random() % 500);
            const auto height = static_cast<std::uint16_t>(60 + random() % 400);
            const std::uint8_t bytesPerPixel = resize % 2 == 0 ? 2 : 4;
            if (!screen_->resizeToWidth(width, height, bytesPerPixel)) break;
            resizesDone = resize + 1;
            // Frames run meanwhile; the new grid draws before the next resize replaces it.
            const auto deadline = std::chrono::steady_clock::now() + patience;
            while (mirror_.gridsDrawn() < resize + 2) {
                if (std::chrono::steady_clock::now() > deadline) {
                    producerStalled = true;
                    break;
                }
                std::this_thread::yield();
            }
            for (int message = 0; message < 40; ++message) {
                const TileArea area{
                    static_cast<std::uint32_t>(random() % width), static_cast<std::uint32_t>(random() % height),
                    static_cast<std::uint32_t>(1 + random() % 200), static_cast<std::uint32_t>(1 + random() % 150)};
                writer.message(area, static_cast<std::uint32_t>(random()));
            }
        }
        producerDone = true;
    });
    ASSERT_TRUE(runMainUntilSettled([&] { return producerDone.load(); }))
        << resizesDone.load() << " resizes done, " << mirror_.gridsDrawn() << " grids drawn";
    producer_.join();
    EXPECT_FALSE(producerStalled);
    EXPECT_EQ(resizesDone, resizes);
    // The first grid and one per resize, each first drawn with every tile uploaded again.
    EXPECT_EQ(mirror_.gridsDrawn(), resizes + 1);
    EXPECT_EQ(mirror_.gridsWhoseFirstFrameHadEveryTile(), resizes + 1);
    EXPECT_TRUE(mirror_.showsFramebuffer(*screen_->screenstruct()));
    EXPECT_FALSE(cycle_->timerRunning());
    EXPECT_EQ(screen_->screenstruct()->notifyofscreenchanges.load(), 1);
}

// The producer writes at a random moment around the idle stop while the main thread, between
// its decision to stop and its raising of the hand-over flag, waits a random moment too. Each
// round must end with the producer's change on screen and the timer idle.
TEST_F(FrameCycleProducerTest, AChangeAroundTheIdleStopIsAlwaysDrawn) {
    std::mt19937 mainRandom(3);
    constexpr int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        stopping_ = false;
        written_ = false;
        const std::uint32_t producerSpin = std::uniform_int_distribution<std::uint32_t>(0, 4000)(mainRandom);
        startProducer([this, round, producerSpin] {
            const auto deadline = std::chrono::steady_clock::now() + patience;
            while (!stopping_ && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            spin(producerSpin);
            ReadLoopWriter(*screen_).message({static_cast<std::uint32_t>(round % 300), 50, 1, 1},
                                             0xff000000u + static_cast<std::uint32_t>(round));
            written_ = true;
        });
        const std::uint32_t mainSpin = std::uniform_int_distribution<std::uint32_t>(0, 4000)(mainRandom);
        ticker_.beforeNextStop([this, mainSpin] {
            stopping_ = true;
            spin(mainSpin);
        });
        // A redraw request starts the timer; it idles out into the stop the producer races.
        cycle_->setNeedsDisplay(true);
        ASSERT_TRUE(runMainUntilSettled([this] { return written_.load(); }))
            << "round " << round << ", timer " << (ticker_.running() ? "running" : "stopped") << ", written "
            << written_.load() << ", stopping " << stopping_.load();
        producer_.join();
        ASSERT_TRUE(mirror_.showsFramebuffer(*screen_->screenstruct())) << "round " << round;
        ASSERT_EQ(screen_->screenstruct()->notifyofscreenchanges.load(), 1) << "round " << round;
    }
}

}  // namespace
}  // namespace teleskiff
