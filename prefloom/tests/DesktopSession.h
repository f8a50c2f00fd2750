#pragma once

#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <filesystem>
#include <memory>

namespace prefloom::testing {

// An X display of the test's own (Xvfb, found through -displayfd) that programs and the
// test's own widgets use while it lives: DISPLAY names it and Qt draws through xcb.
class DesktopSession {
public:
    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    const std::filesystem::path& scratch() const;

private:
    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::testpeers::XvfbServer> xvfb_;
};

}  // namespace prefloom::testing
