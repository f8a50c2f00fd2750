#include "SecretString.h"

#include <string.h>

#include <utility>

namespace platform {

void wipeString(std::string& text) noexcept {
    // Growing to the capacity never reallocates, and makes the whole buffer (the small-string
    // area included) addressable for the wipe.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

SecretString::SecretString(std::string_view bytes) : bytes_(bytes) {}

SecretString::SecretString(std::string&& bytes) noexcept : bytes_(std::move(bytes)) {
    wipeString(bytes);
}

SecretString::~SecretString() {
    wipeString(bytes_);
}

SecretString::SecretString(SecretString&& other) noexcept : bytes_(std::move(other.bytes_)) {
    wipeString(other.bytes_);
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
    if (this != &other) {
        wipeString(bytes_);
        bytes_ = std::move(other.bytes_);
        wipeString(other.bytes_);
    }
    return *this;
}

}  // namespace platform
