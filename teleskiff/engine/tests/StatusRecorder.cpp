/*
 * Turns the connection status-change and will-close notifications from the default notification
 * center into text lines. The lines are kept in a mutex-guarded vector, so a test can read them
 * while observers append.
 */
#include "StatusRecorder.h"

#include "NetworkConnection.h"

#include <algorithm>

namespace teleskiff {

namespace {

// Builds "<number> <text>", so status -1 with "Trying 127.0.0.1..." becomes "-1 Trying
// 127.0.0.1...". A missing key or a value of the wrong type gives "malformed" instead.
std::string statusLine(const platform::Notification& notification) {
    const platform::plist::Value* number = notification.userInfo.find(QBXConnectionNotificationStatusNumber);
    const platform::plist::Value* text = notification.userInfo.find(QBXConnectionNotificationStatusString);
    if (!number || !number->asInteger() || !text || !text->asString()) return "malformed";
    return std::to_string(*number->asInteger()) + " " + *text->asString();
}

}  // namespace

// The callbacks capture this. Because the registrations are the last members, they are destroyed
// first, before lines_ and lock_ go.
StatusRecorder::StatusRecorder(const void* sender)
    : statusObserver_(platform::NotificationCenter::defaultCenter(), QBXConnectionNotificationStatusDidChange, sender,
                      [this](const platform::Notification& notification) { add(statusLine(notification)); }),
      willCloseObserver_(platform::NotificationCenter::defaultCenter(), QBXConnectionNotificationConnectionWillClose,
                         sender, [this](const platform::Notification&) { add("will close"); }) {}

// Returns a copy taken under the lock, so it stays valid while new lines arrive.
std::vector<std::string> StatusRecorder::lines() const {
    std::lock_guard guard(lock_);
    return lines_;
}

std::size_t StatusRecorder::count(const std::string& line) const {
    std::lock_guard guard(lock_);
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void StatusRecorder::add(std::string line) {
    std::lock_guard guard(lock_);
    lines_.push_back(std::move(line));
}

}  // namespace teleskiff
