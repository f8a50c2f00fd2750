#pragma once

#include <QObject>

class QOpenGLWidget;
class QWidget;

namespace cinebrook {

// Until the movie view has drawn its first picture after the window is shown, the window's
// native background on X11 is black: the X server then fills the window with black as it maps
// it, where it would otherwise leave what lay beneath (a white table, the previous picture)
// for as long as the first drawing takes, the setting up of OpenGL included. Once drawn, the
// background is none again, so that later exposures do not flash black before Qt repaints.
// Does nothing on other platforms. Main thread only.
class BlackUntilDrawn : public QObject {
    Q_OBJECT

public:
    BlackUntilDrawn(QWidget& window, QOpenGLWidget& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBlack(bool black);

    QWidget& window_;
    bool black_ = false;
};

}  // namespace cinebrook
