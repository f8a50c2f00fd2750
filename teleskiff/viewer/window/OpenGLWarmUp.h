#pragma once

namespace teleskiff {

// The program's first OpenGL context is made on a thread of its own while the host list waits
// for the user: a software renderer loads and relocates its libraries and compiles its code on
// first use, which would otherwise hold up the first connection window by a good part of a
// second. The thread makes a context of the connection view's format, draws the kinds of tiles a
// view draws into an offscreen surface, and ends; its answer (whether such a context can be made
// at all) is what the view asks before it makes one.
class OpenGLWarmUp {
public:
    // Starts the thread, once per process. Main thread.
    static void start();
    // Whether a context of the connection view's format can be made: the thread's answer,
    // waited for while it is still making its context; without a thread, found out now.
    static bool contextsCanBeMade();
    // Returns once the thread has ended (at once without one).
    static void finish();
};

}  // namespace teleskiff
