#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Collects every line logged, from any thread, while it exists, so tests can assert exact
// texts. Captures nest: each sees the lines logged during its own life.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const;  // an exact line
    bool containsText(std::string_view text) const;  // part of any line

    // Hands one logged line to every live capture.
    static void deliver(const std::string& line);

private:
    void add(const std::string& line);

    struct State;
    State* state_;
};

}  // namespace platform
