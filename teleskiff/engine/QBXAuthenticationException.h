#pragma once

#include "EngineException.h"

#include <string>

namespace teleskiff {

// The server refused the security exchange, normally because the login was wrong.
class QBXAuthenticationException : public EngineException {
public:
    static constexpr const char* kindName = "QBXAuthenticationException";

    explicit QBXAuthenticationException(const std::string& reason) : EngineException(kindName, reason) {}
};

}  // namespace teleskiff
