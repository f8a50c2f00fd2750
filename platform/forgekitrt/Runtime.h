#pragma once

#include <functional>

namespace forgekit {

// The program's start and end around the event loop.
class Runtime {
public:
    // Makes the toolkit's application, runs `startup` (which makes the Application object and
    // opens the first window), then the event loop until the application quits. Destroys the
    // Application object and returns the quit status; 1 when startup made no Application.
    static int run(int argc, char** argv, const std::function<void()>& startup);
};

}  // namespace forgekit
