#pragma once

#include "TransparentWindow.h"

#include <QPointer>
#include <QRect>
#include <QSizeF>

class QPropertyAnimation;

namespace cinebrook {

// A floating window that opens by fading in and closes by fading out: its controller's close
// and Escape start the fade-out, and the window really closes, and announces it, when the fade
// ends, even when it was not on screen. A new fade stops the one under way, so that a window
// opened again while it fades out stays open. A close from outside (the window manager, the
// program quitting, which gives up when a window refuses) closes it at once and announces it
// just after. The fades change the window's opacity, which only a compositing desktop shows.
// Main thread only.
class FadingWindow : public TransparentWindow {
    Q_OBJECT

public:
    // The fade lasts the duration; closedNotification (or nullptr) is posted with the window as
    // object once it has closed.
    FadingWindow(int fadeMilliseconds, const char* closedNotification, QWidget* transientFor = nullptr);
    ~FadingWindow() override;

    // Shown at opacity 0, made key and front, then faded in.
    virtual void open();
    // The fade-out, then the real close and the closed notification.
    virtual void close();

    // The window's frame for a share of the screen's available area, centred in it or at the
    // current origin.
    static QRect frameForScreenShare(const QRect& availableArea, const QSizeF& share, const QRect& current, bool centre);
    // Sized to the share of its screen's available area.
    void setWindowRect(const QSizeF& share, bool centre);

    bool isFading() const;
    // Fading out: on screen still, but on its way to closed.
    bool isClosing() const;
    int fadeMilliseconds() const { return fadeMilliseconds_; }

signals:
    // The real close is under way (after the fade-out).
    void windowWillClose();

protected:
    void fadeInWindow();
    void fadeOutWindow();
    // The fade-out ended: the real close, then windowDidClose.
    void animationDidEnd();
    // After every real close: the announcement.
    virtual void windowDidClose();
    virtual void postWindowClosedNotification();

    void closeByKey() override { close(); }
    void closeEvent(QCloseEvent* event) override;

private:
    QPropertyAnimation* startFade(qreal to);

    int fadeMilliseconds_;
    const char* closedNotification_;
    QPointer<QPropertyAnimation> fade_;
    bool isClosingForReal_ = false;
};

}  // namespace cinebrook
