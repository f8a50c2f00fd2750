#pragma once

#include "EventLoopWait.h"
#include "ViewerSession.h"

#include <chrono>

namespace teleskiff {

// Ends the session's read loop while the main thread's event loop runs: a renderer observing
// the framebuffer has the read loop wait for the main thread to take each update, so waiting
// for the loop without running events could wait for ever. False when it did not end in time.
inline bool endReadLoopServingTheMainThread(ViewerSession& session) {
    return platform::spinEventLoopUntil([&] { return session.disconnect(std::chrono::milliseconds(0)); });
}

}  // namespace teleskiff
