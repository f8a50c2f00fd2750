#pragma once

#include "ScratchFolder.h"

#include <filesystem>
#include <string>

namespace prefloom::testing {

// A program of the given name, a shell script with the given body, first on PATH while the
// object lives.
class CommandStandIn {
public:
    CommandStandIn(const std::string& name, const std::string& scriptBody);
    ~CommandStandIn();
    CommandStandIn(const CommandStandIn&) = delete;
    CommandStandIn& operator=(const CommandStandIn&) = delete;

    const std::filesystem::path& folder() const;

private:
    platform::testpeers::ScratchFolder scratch_;
    std::string oldPath_;
};

}  // namespace prefloom::testing
