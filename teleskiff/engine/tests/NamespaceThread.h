#pragma once

#include "NetworkNamespace.h"

#include <functional>

namespace teleskiff {

// Runs `function` on a new thread that has joined the namespace, and waits for it. A network
// namespace belongs to a thread, not to the process: sockets, name look-ups and interface names
// of that thread are the namespace's, and sockets made there stay in it after the thread ends,
// usable from any thread. An exception thrown by `function` is thrown again here.
void runInNamespace(const platform::testpeers::NetworkNamespace& network, const std::function<void()>& function);

}  // namespace teleskiff
