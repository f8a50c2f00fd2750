#pragma once

#include <functional>

namespace platform {

// The main thread is the one that owns the application object; without one (plain tests) every
// thread counts as the main thread and work runs where it is asked for.
bool isMainThread();

// Runs `work` on the main thread. Called there, it runs at once, before this returns, whatever
// `wait` says, so main-thread code never waits for itself. From another thread it is queued to
// the main event loop behind earlier work; with `wait` the caller blocks until it has run.
// The main thread itself must never block on another thread that is waiting here.
void runOnMain(std::function<void()> work, bool wait);

}  // namespace platform
