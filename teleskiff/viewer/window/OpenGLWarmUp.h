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
    // Starts the thread, whose context then goes to the next view that makes one; the program
    // keeps its warm-up from the host list's making to its end. A later warm-up takes over from
    // an earlier one still there. Main thread.
    OpenGLWarmUp();
    // As finish().
    ~OpenGLWarmUp();
    OpenGLWarmUp(const OpenGLWarmUp&) = delete;
    OpenGLWarmUp& operator=(const OpenGLWarmUp&) = delete;

    // Whether the thread has ended untouched: every kind of tile drawn, its context there to take.
    bool hasEnded() const;
    // Returns once the thread has ended, drops a context no view took, and hands views no more.
    // Main thread.
    void finish();

    // Whether a context of the connection view's format can be made: the running warm-up's
    // answer, waited for while its thread is still making its context; without one, found out now.
    static bool contextsCanBeMade();
    // The running warm-up's context, moved to the main thread and current nowhere; waits while
    // the thread finishes the tile it is drawing. Once per warm-up: null after that, with no
    // warm-up running, or when it made none. Main thread.
    static std::unique_ptr<QOpenGLContext> takeContext();

private:
    struct Thread;
    struct Running;

    // The warm-up views are served by: the latest one made that has not finished.
    static Running& running();
    static std::shared_ptr<Thread> runningThread();

    std::shared_ptr<Thread> thread_;
};

}  // namespace teleskiff
