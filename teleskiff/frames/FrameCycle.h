#pragma once

#include "FrameTarget.h"
#include "ObserverRegistration.h"
#include "RefreshTicker.h"
#include "RenderScreen.h"
#include "SkiffScreen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace teleskiff {

// The renderer's side of the framebuffer, without any graphics: the live record and the copy
// frames read, the framebuffer's resize and update notifications, the refresh timer's idle rule
// and its hand-over with the read loop, and the upload of changed tiles under tilelock. The
// drawing goes to a FrameTarget. Everything runs on the main thread: the notifications arrive on
// the connection's threads and their handlers run on the main thread while the poster waits.
//
// Hand-over: while frames keep finding changes, `notifyofscreenchanges` is 0 and the read loop
// only marks tiles and sets `screenhaschanged`, which the next tick draws. A tick that found
// nothing new sets the flag to 1, and so does the timer when it stops after `idleTicks` ticks
// without a change: the read loop then posts QBXScreenDidUpdateNotification after its next
// message, which starts the timer if it had stopped and asks for a tick at once, so a change
// after a quiet moment waits neither for the timer's phase nor for its first interval. A tick
// that drew part of an update still being read raises the flag too, so the update's end is drawn
// at once.
//
// Frames draw only what changed: a tick with nothing new draws nothing, a tick with changed tiles
// draws those, and only a redraw request (setNeedsDisplay) draws every tile.
//
// Removing the observers waits for a handler still running on another thread, and that handler
// waits for the main thread: destroy the cycle (or call stop()) only after the read loop has
// ended.
class FrameCycle {
public:
    // Runs the work on the main thread and returns once it has run (at once on the main thread).
    using MainThreadRunner = std::function<void(std::function<void()>)>;

    static constexpr std::int16_t idleTicks = 5;

    FrameCycle(std::shared_ptr<SkiffScreen> screenObject, FrameTarget& target, RefreshTicker& ticker,
               MainThreadRunner runOnMain);
    ~FrameCycle();
    FrameCycle(const FrameCycle&) = delete;
    FrameCycle& operator=(const FrameCycle&) = delete;

    // One frame: uploads the changed tiles and draws, or counts an idle tick.
    void render();
    // Whether the next frame has anything to draw: a redraw request or a change of the
    // framebuffer. Frames without either touch no graphics.
    bool frameWouldDraw() const;
    // True asks for a frame and starts the timer.
    void setNeedsDisplay(bool flag);
    void startTimer();
    void stopTimer();
    void stopObserving();
    // Silences the cycle: no notifications, no timer, no framebuffer.
    void stop();

    // Handlers of the framebuffer's notifications, on the main thread.
    void screenWillChangeSize();
    void screenDidChangeSize();
    void screenDidUpdate();

    // The live record; null from a resize's start to its end and after stop().
    skiffscreen* screen() const { return screen_; }
    const RenderScreen& renderScreen() const { return renderscreen_; }
    std::int16_t changeCounter() const { return changecounter_; }
    bool needsDisplay() const { return needsdisplay_; }
    bool timerRunning() const { return ticker_.running(); }

private:
    bool countDownIdleTick();
    void stopTimerWhenIdle();
    void uploadChangedTiles(bool& frameBegun);
    void askForTheNextChange();
    void askForTheRestOfTheUpdate();
    void observe(const char* name, void (FrameCycle::*handler)());

    std::shared_ptr<SkiffScreen> screenObject_;
    FrameTarget& target_;
    RefreshTicker& ticker_;
    MainThreadRunner runOnMain_;
    skiffscreen* screen_;
    RenderScreen renderscreen_;
    bool needsdisplay_ = true;
    std::int16_t changecounter_ = idleTicks;
    std::vector<std::size_t> changedTiles_;  // uploaded in the current frame
    std::vector<platform::ObserverRegistration> observers_;
};

}  // namespace teleskiff
