#pragma once

#include "NotificationCenter.h"

#include <string>

namespace platform {

// Keeps one observer registered for as long as it lives, so an owner's callbacks cannot outlive it.
class ObserverRegistration {
public:
    ObserverRegistration() = default;
    ObserverRegistration(NotificationCenter& center, std::string name, const void* sender,
                         NotificationCenter::Callback callback);
    ~ObserverRegistration();

    ObserverRegistration(ObserverRegistration&& other) noexcept;
    ObserverRegistration& operator=(ObserverRegistration&& other) noexcept;
    ObserverRegistration(const ObserverRegistration&) = delete;
    ObserverRegistration& operator=(const ObserverRegistration&) = delete;

    // Removes the observer now (waiting as NotificationCenter::removeObserver does).
    void reset();

private:
    NotificationCenter* center_ = nullptr;
    NotificationCenter::Token token_ = 0;
};

}  // namespace platform
