#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class QRect;

namespace cinebrook {

// A floating window of the player: frameless, above ordinary windows, kept out of the task bar
// as a tool window (so it never counts as the program's last or main window), with a clear
// background, no shadow, and the keyboard when it is brought forward. It is moved by dragging
// its background (any press that none of its controls takes), its top kept within the
// available area of its screen; Escape closes it at once. A window manager keeps it above the
// window it is transient for; without one it raises itself whenever that window is shown or
// activated. Main thread only.
class TransparentWindow : public QWidget {
    Q_OBJECT

public:
    explicit TransparentWindow(QWidget* transientFor = nullptr);
    ~TransparentWindow() override;

    // The window it floats above (the player window), or none.
    void setTransientFor(QWidget* window);
    QWidget* transientFor() const { return transientFor_; }

    // Where a drag wants the window's top-left corner to go, with its top kept inside the
    // available area; left, right and bottom are not limited.
    static QPoint limitedDragOrigin(const QPoint& wanted, const QRect& availableArea);

protected:
    // Escape: an immediate close here; the fading windows fade out first.
    virtual void closeByKey();
    // Shows the window and brings it forward with the keyboard, above the window it floats over.
    void makeKeyAndOrderFront();

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTransientParentOfNativeWindow();

    QPoint initialLocation_;  // the press's offset from the window's origin
    bool isDragging_ = false;
    QPointer<QWidget> transientFor_;
};

}  // namespace cinebrook
