/*
 * Chooses, loads and places the knob picture: a size prefix plus a state suffix names a PNG in the
 * program's resources, and drawKnob centres it on the given rect.
 */
#include "PWPolishedSliderCell.h"

#include <QPainter>

namespace cinebrook {

QString PWPolishedSliderCell::knobImageName(ControlSize size, bool isEnabled, bool isMouseDown) {
    // Only Mini has its own pictures; Small and Regular share the small set.
    const QString prefix = size == ControlSize::Mini ? QStringLiteral("btn_slider_mini_") : QStringLiteral("btn_slider_small_");
    // Disabled wins over pressed.
    if (!isEnabled) return prefix + QStringLiteral("disabled");
    return prefix + (isMouseDown ? QStringLiteral("on") : QStringLiteral("off"));
}

QImage PWPolishedSliderCell::knobImage(ControlSize size, bool isEnabled, bool isMouseDown) {
    return QImage(QStringLiteral(":/images/%1.png").arg(knobImageName(size, isEnabled, isMouseDown)));
}

QRect PWPolishedSliderCell::knobRect(QRect standardRect, bool hasTickMarks) {
    if (!hasTickMarks) return standardRect;
    // A rect (10, 4, 20, 20) becomes (10, 6, 20, 22).
    return standardRect.adjusted(0, 0, 0, 2).translated(0, 2);
}

void PWPolishedSliderCell::drawKnob(QPainter& painter, QRect knobRect, ControlSize size, bool isEnabled) const {
    const QImage picture = knobImage(size, isEnabled, isMouseDown_);
    // A picture missing from the resources loads null, and then nothing is drawn.
    if (picture.isNull()) return;
    // Centred in both directions; a knob place smaller than the picture lets it overhang evenly.
    const QPointF topLeft(knobRect.x() + (knobRect.width() - picture.width()) * 0.5,
                          knobRect.y() + (knobRect.height() - picture.height()) * 0.5);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(topLeft, picture);
}

}  // namespace cinebrook
