#pragma once

#include <filesystem>

namespace platform::testpeers {

// A fresh folder under /tmp for one test's files (configs, logs, sockets); removed with
// everything inside when the object goes away.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace platform::testpeers
