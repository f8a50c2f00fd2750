#include "FrameCycle.h"

#include "NotificationCenter.h"

#include <mutex>
#include <utility>

namespace teleskiff {

FrameCycle::FrameCycle(std::shared_ptr<SkiffScreen> screenObject, FrameTarget& target, RefreshTicker& ticker,
                       MainThreadRunner runOnMain)
    : screenObject_(std::move(screenObject)),
      target_(target),
      ticker_(ticker),
      runOnMain_(std::move(runOnMain)),
      screen_(screenObject_->screenstruct()),
      renderscreen_(RenderScreen::copyOf(*screen_)) {
    observe(QBXScreenWillChangeNotification, &FrameCycle::screenWillChangeSize);
    observe(QBXScreenDidChangeNotification, &FrameCycle::screenDidChangeSize);
    observe(QBXScreenDidUpdateNotification, &FrameCycle::screenDidUpdate);
}

FrameCycle::~FrameCycle() {
    stopObserving();
    stopTimer();
}

void FrameCycle::observe(const char* name, void (FrameCycle::*handler)()) {
    observers_.emplace_back(
        platform::NotificationCenter::defaultCenter(), name, screenObject_.get(),
        [this, handler](const platform::Notification&) { runOnMain_([this, handler] { (this->*handler)(); }); });
}

void FrameCycle::render() {
    if (!target_.openGLHasBeenSetUp()) return;
    if (screen_ == nullptr) {
        stopTimer();
        return;
    }
    // A running timer's tick takes the read loop's flag down: raised again only by a tick that
    // finds nothing new, it stands for the quiet stretch between that tick and the next.
    if (ticker_.running()) screen_->notifyofscreenchanges.store(0);
    if (!needsdisplay_ && screen_->screenhaschanged.load() == 0 && countDownIdleTick()) return;
    screen_->screenhaschanged.store(0);
    const bool everything = needsdisplay_;
    bool frameBegun = false;
    if (everything) {
        target_.beginFrame();
        frameBegun = true;
    }
    uploadChangedTiles(frameBegun);
    if (frameBegun) target_.drawFrame(changedTiles_, everything);
    const bool overlayShown = target_.overlayShown();
    if (needsdisplay_) setNeedsDisplay(false);
    if (!changedTiles_.empty() || overlayShown) {
        changecounter_ = idleTicks;
        if (!ticker_.running()) startTimer();
        target_.frameShown();
        if (!changedTiles_.empty()) askForTheRestOfTheUpdate();
    } else if (!countDownIdleTick()) {
        askForTheNextChange();
    }
}

bool FrameCycle::frameWouldDraw() const {
    if (!target_.openGLHasBeenSetUp() || screen_ == nullptr) return false;
    return needsdisplay_ || screen_->screenhaschanged.load() != 0;
}

// A tick that found nothing new while the timer goes on: the read loop tells of its next message
// at once rather than leaving it to the tick after. Raised before `screenhaschanged` is looked at
// again, as when the timer stops, so a change in between is drawn at once or by the next tick.
void FrameCycle::askForTheNextChange() {
    screen_->notifyofscreenchanges.store(1);
    if (screen_->screenhaschanged.load() != 0) ticker_.tickSoon();
}

// A frame drawn while the read loop is in the middle of an update shows only the rectangles that
// came before it: the read loop tells of the update's end, and the rest is drawn at once rather
// than a whole interval later. (Should the update end between the look and the request, the
// notification comes after the next message instead, and the next tick draws the rest.)
void FrameCycle::askForTheRestOfTheUpdate() {
    if (screen_->updateinprogress.load() != 0) screen_->notifyofscreenchanges.store(1);
}

// One step of the idle rule; true when it stopped the timer.
bool FrameCycle::countDownIdleTick() {
    if (--changecounter_ > 0) return false;
    stopTimerWhenIdle();
    return true;
}

// The read loop marks its change before it looks at `notifyofscreenchanges`, and this side
// raises the flag before it looks at `screenhaschanged` (all sequentially consistent): a change
// that arrives while the timer stops is seen by one side or the other, never lost between them.
void FrameCycle::stopTimerWhenIdle() {
    stopTimer();
    if (screen_ != nullptr && screen_->screenhaschanged.load() != 0) startTimer();
}

void FrameCycle::uploadChangedTiles(bool& frameBegun) {
    changedTiles_.clear();
    for (std::size_t index = 0; index < renderscreen_.tileCount(); ++index) {
        if (renderscreen_.tilehaschanged[index].load() == 0) continue;
        if (!frameBegun) {
            target_.beginFrame();
            frameBegun = true;
        }
        // Cleared before the pixels are read: a change made meanwhile marks the tile again.
        renderscreen_.tilehaschanged[index].store(0);
        const std::lock_guard tiles(screen_->tilelock);
        target_.uploadTile(index, renderscreen_.tile(index), renderscreen_.tilePixels(index));
        changedTiles_.push_back(index);
    }
}

void FrameCycle::setNeedsDisplay(bool flag) {
    needsdisplay_ = flag;
    if (flag) startTimer();
}

// A timer that starts has its first frame at once: what asked for it is shown without waiting
// a whole interval.
void FrameCycle::startTimer() {
    changecounter_ = idleTicks;
    if (ticker_.running()) return;
    if (screen_ != nullptr) screen_->notifyofscreenchanges.store(0);
    ticker_.start();
    ticker_.tickSoon();
}

void FrameCycle::stopTimer() {
    ticker_.stop();
    if (screen_ != nullptr) screen_->notifyofscreenchanges.store(1);
}

void FrameCycle::stopObserving() {
    observers_.clear();
}

void FrameCycle::stop() {
    stopObserving();
    stopTimer();
    screen_ = nullptr;
}

void FrameCycle::screenWillChangeSize() {
    screen_ = nullptr;
    stopTimer();
    target_.removeTextures();
}

void FrameCycle::screenDidChangeSize() {
    screen_ = screenObject_->screenstruct();
    renderscreen_ = RenderScreen::copyOf(*screen_);
    target_.screenDidChangeSize();
    if (!target_.openGLHasBeenSetUp()) return;
    target_.setupTextures();
    setNeedsDisplay(true);
}

// The read loop finished a message after a frame that found nothing new (or after the timer
// stopped): the change is drawn by a tick at once. Only the changed tiles are drawn; the frame
// needs no redraw of everything.
void FrameCycle::screenDidUpdate() {
    if (!target_.openGLHasBeenSetUp()) return;
    startTimer();
    ticker_.tickSoon();
}

}  // namespace teleskiff
