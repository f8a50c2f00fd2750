/*
 * Sets one environment variable for a scope. The constructor saves the old value, or its absence,
 * before applying the new one; the destructor applies the saved state back.
 */
#include "ScopedEnvironment.h"

#include <cstdlib>

namespace teleskiff {

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // A variable that was unset leaves previous_ empty, so the destructor removes it again.
    if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
    apply(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { apply(name_, previous_); }

void ScopedEnvironment::apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace teleskiff
