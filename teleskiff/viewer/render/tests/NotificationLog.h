#pragma once

#include "NotificationCenter.h"
#include "ObserverRegistration.h"

#include <QOpenGLContext>

#include <string>
#include <vector>

namespace teleskiff {

// Keeps every notification of one name from one sender, with whether an OpenGL context was
// current when it came.
class NotificationLog {
public:
    struct Entry {
        platform::plist::Value userInfo;
        bool contextWasCurrent;
    };

    NotificationLog(const std::string& name, const void* sender)
        : registration_(platform::NotificationCenter::defaultCenter(), name, sender,
                        [this](const platform::Notification& notification) {
                            entries_.push_back({notification.userInfo, QOpenGLContext::currentContext() != nullptr});
                        }) {}

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t count() const { return entries_.size(); }
    const platform::plist::Value& lastUserInfo() const { return entries_.back().userInfo; }
    void clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
    platform::ObserverRegistration registration_;
};

}  // namespace teleskiff
