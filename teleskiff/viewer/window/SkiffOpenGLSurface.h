#pragma once

#include <QRect>
#include <QWindow>

#include <functional>
#include <memory>

class QOpenGLContext;

namespace teleskiff {

// The window the connection view's frames are drawn in: a native child window of the view with
// an OpenGL context of its own, transparent for input (the view takes every event). Frames go
// straight into the window's back buffer, and a pass shows only what it drew: with
// GLX_MESA_copy_sub_buffer the drawn part is copied to the window and the back buffer keeps the
// whole picture for the next pass, so a frame may draw only the tiles that changed; without it
// every pass that draws redraws everything and swaps. Nothing is composed around the frame, and
// a pass that drew nothing shows nothing. Main thread only.
class SkiffOpenGLSurface : public QWindow {
public:
    struct Owner {
        // Draws one pass, with the context current.
        std::function<void()> pass;
        // The window must be drawn whole again: it was shown or uncovered and no whole picture
        // is kept to show.
        std::function<void()> wholeFrameNeeded;
        // The context is about to go, current.
        std::function<void()> contextWillBeDestroyed;
    };

    explicit SkiffOpenGLSurface(Owner owner);
    ~SkiffOpenGLSurface() override;

    // The view's pixel format with the buffer sizes of the usual visual of a desktop's windows,
    // so that the surface's window and the windows around it share one visual: whoever reads a
    // window's pixels together with its children's (xwd) reads one picture.
    static QSurfaceFormat surfaceFormat();
    // Whether a context can be made with the surface's format on this display.
    static bool canCreateContext(const QSurfaceFormat& format);

    // A pass at the event loop's next turn; several requests before it make one pass.
    void requestPass();
    // The context made current with this window; false while the window or a context cannot be
    // had. The context is made on first use.
    bool makeCurrent();
    void doneCurrent();
    QOpenGLContext* context() const { return context_.get(); }
    // Whether the back buffer keeps its picture from pass to pass (the drawn part is copied out).
    bool preservesFrame() const { return copySubBuffer_ != nullptr; }
    // The current pass drew this part (device pixels, origin at the top left).
    void frameDrawn(const QRect& area) { drawn_ |= area; }
    // Drops the context, telling the owner first with it current; the next pass makes a new one.
    void dropContext();
    // Passes drawn and shown so far.
    int framesShown() const { return framesShown_; }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width, int height);

    bool createContext();
    bool firstFrameCanBeDrawnAhead() const;
    void keepFrameForExpose(const QRect& window);
    void runPass();
    void show(const QRect& area);
    void showResizedFrame(const QRect& window);
    QSize devicePixels() const;

    Owner owner_;
    std::unique_ptr<QOpenGLContext> context_;
    CopySubBuffer copySubBuffer_ = nullptr;
    void* display_ = nullptr;
    bool passQueued_ = false;
    bool pictureKept_ = false;  // the back buffer holds a whole frame of the current size
    QSize pictureSize_;
    QSize shownSize_;  // the window's size when a frame was last shown
    // Two swaps at the final size: the one that makes Mesa look at the size again, and one of a
    // frame drawn at that size.
    static constexpr int settlingSwaps = 2;
    int swapsToSettle_ = 0;  // frames still to be shown by a swap after a resize
    QRect drawn_;
    int framesShown_ = 0;
};

}  // namespace teleskiff
