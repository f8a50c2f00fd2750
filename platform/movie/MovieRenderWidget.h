#pragma once

#include <QOpenGLWidget>
#include <QPointer>

struct mpv_render_context;

namespace platform::movie {

class MoviePlayback;

// Draws a movie through libmpv's render API into the widget's own framebuffer, or the
// placeholder's picture, with the movie's shape kept (black bars) or stretched to fill.
// Needs a real display with OpenGL. The render context lives with the widget's GL context:
// it goes when that context goes and is made again with the next one.
class MovieRenderWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit MovieRenderWidget(QWidget* parent = nullptr);
    ~MovieRenderWidget() override;

    // The movie drawn from now on (not owned); nothing draws black.
    void setMovie(MoviePlayback* movie);
    MoviePlayback* movie() const { return movie_; }

    void setKeepsAspect(bool keepsAspect);
    bool keepsAspect() const { return keepsAspect_; }

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    void createRenderContext();
    void freeRenderContext();
    void paintPlaceholder();

    QPointer<MoviePlayback> movie_;
    mpv_render_context* renderContext_ = nullptr;
    bool keepsAspect_ = true;
};

}  // namespace platform::movie
