#pragma once

#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <memory>

namespace platform::testpeers {

// An Xvfb (1920 x 1080, 24 bits) of this process's own, made the process's DISPLAY with Qt
// told to use xcb, for programs that need a real X display with OpenGL before they make their
// QApplication. Its log lives in a scratch folder that goes with it.
class ProcessXvfb {
public:
    // The server, or null after writing why it did not start to standard error.
    static std::unique_ptr<ProcessXvfb> startOrReport();

    ProcessXvfb();

private:
    ScratchFolder logs_;  // before the server: it outlives the server writing into it
    XvfbServer server_;
};

}  // namespace platform::testpeers
