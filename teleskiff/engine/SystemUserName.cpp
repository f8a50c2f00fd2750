/*
 * Reads the current user's account entry with getpwuid_r, preferring the full name in its comment
 * field and falling back to the login name. A failed lookup gives an empty string.
 */
#include "SystemUserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace teleskiff {

namespace {

// getpwuid_r rather than getpwuid: several connection threads may ask at once.
template <typename Field>
std::string accountField(Field field) {
    passwd entry{};
    passwd* found = nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it sets no limit, and 16384 bytes are used then.
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    const char* text = field(*found);
    return text ? std::string(text) : std::string();
}

}  // namespace

std::string SystemUserName::fullNameOrLoginName() {
    std::string fullName = accountField([](const passwd& account) { return account.pw_gecos; });
    // "Full Name,Room,Phone" keeps "Full Name"; a field that starts with a comma ends up empty and
    // falls back.
    fullName = fullName.substr(0, fullName.find(','));
    return fullName.empty() ? loginName() : fullName;
}

std::string SystemUserName::loginName() {
    return accountField([](const passwd& account) { return account.pw_name; });
}

}  // namespace teleskiff
