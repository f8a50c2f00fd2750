#pragma once

#include <string>

namespace platform::testpeers {

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW): the tests'
// displays have no window manager to ask. `windowId` is decimal, as xdotool prints it. False when
// the display cannot be opened or the request not sent.
bool requestWindowClose(const std::string& displayName, const std::string& windowId);

}  // namespace platform::testpeers
