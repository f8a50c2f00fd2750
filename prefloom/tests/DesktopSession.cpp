/*
 * Starts an Xvfb display with one 1024x768, 24-bit screen that logs into the session's scratch
 * folder, and sets DISPLAY and QT_QPA_PLATFORM for it until destruction.
 */
#include "DesktopSession.h"

#include <cstdlib>

namespace prefloom::testing {

// scratch_ is declared before xvfb_, so its folder exists before the log path inside it is handed
// over.
DesktopSession::DesktopSession()
    : xvfb_(std::make_unique<platform::testpeers::XvfbServer>(
          scratch_.path() / "xvfb.log", std::vector<std::string>{"-screen", "0", "1024x768x24"})) {
    ::setenv("DISPLAY", xvfb_->displayName().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

DesktopSession::~DesktopSession() {
    ::unsetenv("DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
}

const std::filesystem::path& DesktopSession::scratch() const { return scratch_.path(); }

}  // namespace prefloom::testing
