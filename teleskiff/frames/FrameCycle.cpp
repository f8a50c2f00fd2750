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
    if (!needsdisplay_ && screen_->screenhaschanged.load() == 0 && countDownIdleTick()) return;
    target_.beginFrame();
    screen_->screenhaschanged.store(0);
    const bool uploaded = uploadChangedTiles();
    const bool overlayShown = target_.drawFrame();
    if (needsdisplay_) setNeedsDisplay(false);
    if (uploaded || overlayShown) {
        changecounter_ = idleTicks;
        if (!ticker_.running()) startTimer();
        target_.frameShown();
    } else {
        countDownIdleTick();
    }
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

bool FrameCycle::uploadChangedTiles() {
    bool uploaded = false;
    for (std::size_t index = 0; index < renderscreen_.tileCount(); ++index) {
        if (renderscreen_.tilehaschanged[index].load() == 0) continue;
        // Cleared before the pixels are read: a change made meanwhile marks the tile again.
        renderscreen_.tilehaschanged[index].store(0);
        const std::lock_guard tiles(screen_->tilelock);
        target_.uploadTile(index, renderscreen_.tile(index), renderscreen_.tilePixels(index));
        uploaded = true;
    }
    return uploaded;
}

void FrameCycle::setNeedsDisplay(bool flag) {
    needsdisplay_ = flag;
    if (flag) startTimer();
}

void FrameCycle::startTimer() {
    changecounter_ = idleTicks;
    if (ticker_.running()) return;
    if (screen_ != nullptr) screen_->notifyofscreenchanges.store(0);
    ticker_.start();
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

void FrameCycle::screenDidUpdate() {
    if (target_.openGLHasBeenSetUp()) setNeedsDisplay(true);
}

}  // namespace teleskiff
