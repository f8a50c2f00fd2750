#pragma once

#include "PWPolishedSliderCell.h"

#include <QSlider>

namespace cinebrook {

// A slider whose knob is a picture (PWPolishedSliderCell) over the style's track. It takes no
// focus and ignores the arrow keys: its value changes by the mouse only.
class PWPolishedSlider : public QSlider {
    Q_OBJECT

public:
    explicit PWPolishedSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setControlSize(PWPolishedSliderCell::ControlSize size);
    PWPolishedSliderCell::ControlSize controlSize() const { return controlSize_; }
    const PWPolishedSliderCell& cell() const { return cell_; }
    // Where the knob picture is drawn, in the slider's coordinates.
    QRect knobRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    PWPolishedSliderCell cell_;
    PWPolishedSliderCell::ControlSize controlSize_ = PWPolishedSliderCell::ControlSize::Small;
};

}  // namespace cinebrook
