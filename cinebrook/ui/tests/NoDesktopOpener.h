#pragma once

#include "ScratchFolder.h"

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>

namespace cinebrook::testing {

// While it lives, the program search path names one empty folder: the desktop has no program
// that opens files or folders (no "xdg-open" nor any of the others Qt would try).
class NoDesktopOpener {
public:
    NoDesktopOpener() : hadPath_(qEnvironmentVariableIsSet("PATH")), path_(qgetenv("PATH")) {
        std::filesystem::create_directory(emptyFolder_.path() / "bin");
        qputenv("PATH", QByteArray::fromStdString((emptyFolder_.path() / "bin").string()));
    }
    ~NoDesktopOpener() {
        if (hadPath_) qputenv("PATH", path_);
        else qunsetenv("PATH");
    }
    NoDesktopOpener(const NoDesktopOpener&) = delete;
    NoDesktopOpener& operator=(const NoDesktopOpener&) = delete;

private:
    bool hadPath_;
    QByteArray path_;
    platform::testpeers::ScratchFolder emptyFolder_;
};

}  // namespace cinebrook::testing
