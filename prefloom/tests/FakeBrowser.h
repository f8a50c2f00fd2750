#pragma once

#include "PeerProcess.h"
#include "ScratchFolder.h"

#include <memory>

namespace prefloom::testing {

// A running process started from inside a browser bundle, Safari.app/Contents/MacOS/Safari
// (a copy of sleep), so that its command line holds "Safari.app". Stopped by its PID.
class FakeBrowser {
public:
    FakeBrowser();

private:
    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<platform::testpeers::PeerProcess> process_;
};

}  // namespace prefloom::testing
