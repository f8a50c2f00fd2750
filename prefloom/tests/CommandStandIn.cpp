/*
 * Writes a shell script of the given name into a scratch folder, makes it executable by its owner,
 * and puts that folder first on PATH so a lookup by name finds the script. The destructor restores
 * the PATH value read at construction.
 */
#include "CommandStandIn.h"

#include <cstdlib>
#include <fstream>

namespace prefloom::testing {

namespace fs = std::filesystem;

CommandStandIn::CommandStandIn(const std::string& name, const std::string& scriptBody) {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
    const fs::path program = scratch_.path() / name;
    std::ofstream(program) << "#!/bin/sh\n" << scriptBody << "\n";
    // Without the execute bit, a PATH lookup could not run the script.
    fs::permissions(program, fs::perms::owner_all);
    ::setenv("PATH", (scratch_.path().string() + ":" + oldPath_).c_str(), 1);
}

CommandStandIn::~CommandStandIn() { ::setenv("PATH", oldPath_.c_str(), 1); }

const fs::path& CommandStandIn::folder() const { return scratch_.path(); }

}  // namespace prefloom::testing
