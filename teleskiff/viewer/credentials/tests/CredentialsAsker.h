#pragma once

#include "Value.h"

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace teleskiff {

// A connection thread stand-in: asks for credentials on a thread of its own while the test's
// main thread runs the event loop that answers.
class CredentialsAsker {
public:
    using Answer = std::optional<platform::plist::Dictionary>;

    explicit CredentialsAsker(std::function<Answer()> ask);
    // Closes any panel still open so a failed test cannot leave the thread blocked.
    ~CredentialsAsker();
    CredentialsAsker(const CredentialsAsker&) = delete;
    CredentialsAsker& operator=(const CredentialsAsker&) = delete;

    bool answered() const { return answered_; }
    // Runs the main thread's events until the asking thread has its answer; false on deadline.
    bool waitForAnswer();
    // Valid once answered.
    const Answer& answer() const { return answer_; }

private:
    Answer answer_;
    std::atomic<bool> answered_{false};
    std::thread thread_;
};

}  // namespace teleskiff
