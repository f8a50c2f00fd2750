#pragma once

#include "EngineException.h"

#include <string>

namespace teleskiff {

// The read loop found the connection closed.
class QBXConnectionClosedException : public EngineException {
public:
    static constexpr const char* kindName = "QBXConnectionClosedException";

    explicit QBXConnectionClosedException(const std::string& reason) : EngineException(kindName, reason) {}
};

}  // namespace teleskiff
