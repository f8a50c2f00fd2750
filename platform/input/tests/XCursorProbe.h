#pragma once

#include <cstdint>
#include <vector>

struct _XDisplay;

namespace platform {

// The pointer's image as the X server shows it now ($DISPLAY, XFixes), on a connection of its
// own.
class XCursorProbe {
public:
    XCursorProbe();
    ~XCursorProbe();
    XCursorProbe(const XCursorProbe&) = delete;
    XCursorProbe& operator=(const XCursorProbe&) = delete;

    // ARGB pixels, row by row; empty when the server gives none.
    std::vector<std::uint32_t> image();
    // Every pixel fully transparent.
    bool isBlank();
    // How many times the server has changed the pointer's image since the probe was made, counted
    // up to everything the server has handled.
    int changes();

private:
    _XDisplay* display_;
    int cursorNotifyEvent_ = 0;
    int changes_ = 0;
};

}  // namespace platform
