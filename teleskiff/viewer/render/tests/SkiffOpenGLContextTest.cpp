// The context's viewport read from OpenGL itself, on the test's own Xvfb under Mesa.

#include "EventLoopWait.h"
#include "RectangleValue.h"
#include "SkiffOpenGLContext.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace teleskiff {

// Lets gtest print a rectangle in failure messages as (x, y, width x height).
void PrintTo(const RectangleValue& value, std::ostream* stream) {
    *stream << "(" << value.x << ", " << value.y << ", " << value.width << " x " << value.height << ")";
}

namespace {

// Paints nothing; sets a viewport of its own when told to.
class ViewportView : public QOpenGLWidget {
public:
    // Counts swapped frames, so a caller can tell when the view has drawn at least once.
    explicit ViewportView(std::optional<RectangleValue> viewport = std::nullopt) : viewport_(viewport) {
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] { ++frames_; });
    }

    // True once a frame has been swapped after showing, false if spinEventLoopUntil stops waiting
    // first.
    bool showFirstFrame(int width, int height) {
        setGeometry(0, 0, width, height);
        show();
        return platform::spinEventLoopUntil([this] { return frames_ > 0; });
    }

protected:
    void paintGL() override {
        QOpenGLFunctions* gl = context()->functions();
        // With no viewport given, the one the widget set up for the pass stays in place.
        if (viewport_) {
            gl->glViewport(static_cast<GLint>(viewport_->x), static_cast<GLint>(viewport_->y),
                           static_cast<GLsizei>(viewport_->width), static_cast<GLsizei>(viewport_->height));
        }
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    std::optional<RectangleValue> viewport_;
    int frames_ = 0;
};

TEST(SkiffOpenGLContext, ViewportIsEmptyWhileTheViewHasNoContext) {
    ViewportView view;
    const SkiffOpenGLContext context(&view);
    // Before the view is shown it has no context, and the viewport reads as an empty rectangle.
    EXPECT_EQ(context.viewPort(), RectangleValue{});
}

TEST(SkiffOpenGLContext, ViewportCoversTheViewInDevicePixels) {
    ViewportView view;
    const SkiffOpenGLContext context(&view);
    ASSERT_TRUE(view.showFirstFrame(120, 90));
    // The viewport is in device pixels, so the expected size is the widget's size times the ratio.
    const auto ratio = static_cast<float>(view.devicePixelRatioF());
    EXPECT_EQ(context.viewPort(), (RectangleValue{0, 0, 120 * ratio, 90 * ratio}));
}

TEST(SkiffOpenGLContext, ViewportIsWhatTheContextHoldsNotTheViewsSize) {
    ViewportView view(RectangleValue{3, 4, 50, 60});
    const SkiffOpenGLContext context(&view);
    ASSERT_TRUE(view.showFirstFrame(120, 90));
    EXPECT_EQ(context.viewPort(), (RectangleValue{3, 4, 50, 60}));
}

}  // namespace
}  // namespace teleskiff
