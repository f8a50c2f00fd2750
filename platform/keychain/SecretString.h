#pragma once

#include <string>
#include <string_view>

namespace platform {

// Overwrites every byte the string's buffer holds (not only its current length) with zeros and
// leaves it empty, so a password does not linger in memory once its owner is done with it.
void wipeString(std::string& text) noexcept;

// Bytes of a secret that are wiped when they are dropped or moved away.
class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string_view bytes);
    // Takes over the buffer; what stays behind in `bytes` is wiped.
    explicit SecretString(std::string&& bytes) noexcept;
    ~SecretString();
    SecretString(SecretString&& other) noexcept;
    SecretString& operator=(SecretString&& other) noexcept;
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;

    std::string_view view() const noexcept { return bytes_; }
    bool empty() const noexcept { return bytes_.empty(); }

private:
    std::string bytes_;
};

}  // namespace platform
