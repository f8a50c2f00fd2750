#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace teleskiff {

// A failure of the protocol engine: the name of its kind and a reason text, nothing else. The
// handshake and the read loop catch these at their boundaries; the kind decides whether the
// connection controller tries again.
class EngineException : public std::runtime_error {
public:
    EngineException(std::string name, const std::string& reason) : std::runtime_error(reason), name_(std::move(name)) {}

    const std::string& name() const noexcept { return name_; }
    std::string reason() const { return what(); }

private:
    std::string name_;
};

}  // namespace teleskiff
