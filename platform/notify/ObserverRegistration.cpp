/*
 * Ties one NotificationCenter observer to this object's lifetime: the constructor registers it and
 * keeps the token, and destruction, move assignment or reset removes it through the same center.
 */
#include "ObserverRegistration.h"

#include <utility>

namespace platform {

ObserverRegistration::ObserverRegistration(NotificationCenter& center, std::string name, const void* sender,
                                           NotificationCenter::Callback callback)
    : center_(&center), token_(center.addObserver(std::move(name), sender, std::move(callback))) {}

ObserverRegistration::~ObserverRegistration() {
    reset();
}

ObserverRegistration::ObserverRegistration(ObserverRegistration&& other) noexcept
    : center_(std::exchange(other.center_, nullptr)), token_(std::exchange(other.token_, 0)) {}

ObserverRegistration& ObserverRegistration::operator=(ObserverRegistration&& other) noexcept {
    if (this != &other) {
        reset();
        center_ = std::exchange(other.center_, nullptr);
        token_ = std::exchange(other.token_, 0);
    }
    return *this;
}

void ObserverRegistration::reset() {
    if (center_ == nullptr) return;
    // Clearing center_ before calling removeObserver makes a second reset, or the destructor after
    // one, do nothing.
    std::exchange(center_, nullptr)->removeObserver(token_);
    token_ = 0;
}

}  // namespace platform
