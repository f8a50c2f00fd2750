/*
 * Starts an Xvfb logging into a scratch folder and overwrites DISPLAY and QT_QPA_PLATFORM for this
 * process; startOrReport turns any startup exception into null and a message.
 */
#include "ProcessXvfb.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace platform::testpeers {

std::unique_ptr<ProcessXvfb> ProcessXvfb::startOrReport() {
    try {
        return std::make_unique<ProcessXvfb>();
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return nullptr;
    }
}

ProcessXvfb::ProcessXvfb() : server_(logs_.path() / "xvfb.log", {"-screen", "0", "1920x1080x24"}) {
    ::setenv("DISPLAY", server_.displayName().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace platform::testpeers
