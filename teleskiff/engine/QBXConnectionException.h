#pragma once

#include "EngineException.h"

#include <string>

namespace teleskiff {

// Any protocol or transport failure.
class QBXConnectionException : public EngineException {
public:
    static constexpr const char* kindName = "QBXConnectionException";

    explicit QBXConnectionException(const std::string& reason) : EngineException(kindName, reason) {}
};

}  // namespace teleskiff
