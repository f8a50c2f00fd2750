/*
 * Keeps a process-wide list of live captures under one lock; deliver walks it, and each capture
 * appends to its own lines under its own lock, always taken after the list lock.
 */
#include "LogCapture.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// Function-local statics are built on first use, so deliver finds the lock and list ready whenever
// it is first called.
std::mutex& capturesLock() {
    static std::mutex lock;
    return lock;
}

std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}

}  // namespace

void LogCapture::deliver(const std::string& line) {
    std::lock_guard guard(capturesLock());
    for (LogCapture* capture : captures()) capture->add(line);
}

struct LogCapture::State {
    mutable std::mutex lock;
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(new State) {
    std::lock_guard guard(capturesLock());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    {
        // Leaving the list before state_ is deleted ensures no concurrent deliver can add to a
        // freed state.
        std::lock_guard guard(capturesLock());
        auto& list = captures();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    delete state_;
}

void LogCapture::add(const std::string& line) {
    std::lock_guard guard(state_->lock);
    state_->lines.push_back(line);
}

std::vector<std::string> LogCapture::lines() const {
    // Returns a copy so the caller reads the lines without holding the lock.
    std::lock_guard guard(state_->lock);
    return state_->lines;
}

bool LogCapture::contains(std::string_view line) const {
    std::lock_guard guard(state_->lock);
    return std::find(state_->lines.begin(), state_->lines.end(), line) != state_->lines.end();
}

bool LogCapture::containsText(std::string_view text) const {
    std::lock_guard guard(state_->lock);
    return std::any_of(state_->lines.begin(), state_->lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace platform
