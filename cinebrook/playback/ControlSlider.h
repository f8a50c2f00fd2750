#pragma once

#include "PreferenceObserver.h"

#include <QSlider>

#include <memory>

namespace cinebrook {

// A slider of the controller panel: a light round knob on a grey bar, no focus ring, arrow keys
// swallowed. A press anywhere on it moves the knob there and follows the mouse until release;
// the seek slider (tag 0) posts "movieProcDidStarted" when that tracking starts, so that the
// movie pauses, and "movieProcDidStopped" at the release, so that it resumes. The volume
// slider (tag 1) shows "optPlayVolume" (0.0 to 1.0 on a range of 0 to 100) and writes it when
// the user moves it. A disabled slider leaves the mouse to the window, which is then dragged.
// The value changes that the program makes emit nothing. Main thread only.
class ControlSlider : public QSlider {
    Q_OBJECT

public:
    static constexpr int seekTimeTag = 0;
    static constexpr int playVolumeTag = 1;
    static constexpr int volumeSteps = 100;

    explicit ControlSlider(int tag, QWidget* parent = nullptr);
    ~ControlSlider() override;

    void awakeFromNib();
    int tag() const { return tag_; }
    // Shows the value without telling anyone.
    void setValueQuietly(int value);
    void setRangeQuietly(int minimum, int maximum);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF barRect() const;
    QRectF knobRect() const;
    int valueAt(const QPointF& position) const;
    void startTracking();
    void stopTracking();
    void showPlayVolume();

    int tag_;
    bool isTracking_ = false;
    std::unique_ptr<PreferenceObserver> playVolumeObserver_;
};

}  // namespace cinebrook
