#pragma once

#include "ObserverRegistration.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace teleskiff {

// Records, while it lives, every status change and will-close announcement that transports post,
// as readable lines: "-1 Trying 127.0.0.1...", "1 Connected.", and "will close" for the
// announcement. A user info that is not a dictionary with an integer and a string shows as
// "malformed".
class StatusRecorder {
public:
    explicit StatusRecorder(const void* sender = nullptr);

    std::vector<std::string> lines() const;
    // How many recorded lines equal `line`.
    std::size_t count(const std::string& line) const;

private:
    void add(std::string line);

    mutable std::mutex lock_;
    std::vector<std::string> lines_;
    platform::ObserverRegistration statusObserver_;
    platform::ObserverRegistration willCloseObserver_;
};

}  // namespace teleskiff
