#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace teleskiff {

class ConnectionController;

// The connection controllers alive in the process, for quitting: the program ends every
// connection and waits a little for their clean-ups before it goes. The record owns nothing; a
// controller is listed from its making until its clean-up. Safe on any thread.
class LiveConnectionControllers {
public:
    static void add(const std::shared_ptr<ConnectionController>& controller);
    static void remove(const ConnectionController* controller);
    static std::size_t count();
    // Whether the controller has been listed and not yet cleaned up.
    static bool isListed(const ConnectionController* controller);

    // Disconnects every listed connection; their threads end and their clean-ups follow on the
    // main thread.
    static void disconnectAll();

private:
    using Entry = std::pair<const ConnectionController*, std::weak_ptr<ConnectionController>>;

    static std::mutex& lock();
    static std::vector<Entry>& entries();
};

}  // namespace teleskiff
