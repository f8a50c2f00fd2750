#include "ScratchFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace platform::testpeers {

ScratchFolder::ScratchFolder() {
    std::string pattern = "/tmp/peers.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
    // Peers that drop privileges (sshd's session, daemons started as another user) must
    // still reach the files a test puts here.
    ::chmod(path_.c_str(), 0755);
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) {
        std::fprintf(stderr, "testpeers: cannot remove %s: %s\n", path_.c_str(), error.message().c_str());
    }
}

}  // namespace platform::testpeers
