/*
 * Paints in two layers: the style draws the groove and any tick marks, then the cell draws its
 * knob picture over the style's handle rect as moved by PWPolishedSliderCell::knobRect. Presses
 * mark the cell as tracking before QSlider handles them, so the pressed picture shows at once.
 */
#include "PWPolishedSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace cinebrook {

PWPolishedSlider::PWPolishedSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void PWPolishedSlider::setControlSize(PWPolishedSliderCell::ControlSize size) {
    controlSize_ = size;
    update();
}

QRect PWPolishedSlider::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect standard = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    return PWPolishedSliderCell::knobRect(standard, tickPosition() != QSlider::NoTicks);
}

// Swallowed here, so they neither move the knob nor reach the window.
void PWPolishedSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->accept();
        return;
    default:
        QSlider::keyPressEvent(event);
    }
}

void PWPolishedSlider::mousePressEvent(QMouseEvent* event) {
    cell_.startTracking();
    QSlider::mousePressEvent(event);
    // Repaints even when the value does not change, so the knob picture switches.
    update();
}

void PWPolishedSlider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // buttons() on a release lists those still held, so the pressed picture stays until the last
    // button goes up.
    if (event->buttons() == Qt::NoButton) cell_.stopTracking();
    update();
}

void PWPolishedSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Setting subControls keeps the style from drawing its own handle under the picture.
    option.subControls = QStyle::SC_SliderGroove;
    if (tickPosition() != QSlider::NoTicks) option.subControls |= QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    cell_.drawKnob(painter, knobRect(), controlSize_, isEnabled());
}

}  // namespace cinebrook
