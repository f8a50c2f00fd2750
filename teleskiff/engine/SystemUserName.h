#pragma once

#include <string>

namespace teleskiff {

// The user this process runs as, for a login that names no user.
class SystemUserName {
public:
    // The full name of the account (its comment field up to the first comma), else the login
    // name, else the empty string.
    static std::string fullNameOrLoginName();

private:
    static std::string loginName();
};

}  // namespace teleskiff
