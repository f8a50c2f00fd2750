#pragma once

#include <string>

namespace teleskiff {

// A system account made for one test (no home folder, /bin/sh as its shell, a password, so
// it is not locked), removed again on destruction. Needs root and the shadow tools.
class TestUser {
public:
    explicit TestUser(const std::string& password);
    ~TestUser();
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

}  // namespace teleskiff
