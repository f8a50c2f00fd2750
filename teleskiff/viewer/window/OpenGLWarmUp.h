#pragma once

#include <memory>

class QOpenGLContext;

namespace teleskiff {

// The program's first OpenGL context is made on a thread of its own while the host list waits
// for the user: a software renderer loads and relocates its libraries and compiles its code on
// first use, which would otherwise hold up the first connection window by a good part of a
// second. The thread makes a context of the connection view's format and draws the kinds of
// tiles a view draws into an offscreen surface, the kind a view usually draws first; its answer
// (whether such a context can be made at all) is what the view asks before it makes one. The
// context itself, with what it compiled, goes to the first view that makes its context: asked
// for it, the thread stops after the tile it is drawing and hands it over, since a second context
// would make and compile all of it again.
class OpenGLWarmUp {
public:
    // Starts the thread, once per process. Main thread.
    static void start();
    // Whether a context of the connection view's format can be made: the thread's answer,
    // waited for while it is still making its context; without a thread, found out now.
    static bool contextsCanBeMade();
    // The thread's context, moved to the main thread and current nowhere; waits while the thread
    // finishes the tile it is drawing. Once only: null after that, without a thread, or when it
    // made none. Main thread.
    static std::unique_ptr<QOpenGLContext> takeContext();
    // Whether the thread has ended untouched: every kind of tile drawn, its context there to take.
    static bool hasEnded();
    // Returns once the thread has ended (at once without one); drops a context no view took.
    static void finish();
};

}  // namespace teleskiff
