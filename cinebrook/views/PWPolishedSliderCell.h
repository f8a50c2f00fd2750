#pragma once

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;

namespace cinebrook {

// The knob of a PWPolishedSlider: a picture chosen by the slider's size and state, centred on
// the knob's place; the track stays the style's own. Holds whether the knob is being dragged.
class PWPolishedSliderCell {
public:
    enum class ControlSize { Mini, Small, Regular };

    static QString knobImageName(ControlSize size, bool isEnabled, bool isMouseDown);
    // The picture of that name from the program's pictures.
    static QImage knobImage(ControlSize size, bool isEnabled, bool isMouseDown);
    // The style's knob place; with tick marks it is 2 taller and 2 further from the marks'
    // side (down in the slider's top-down coordinates).
    static QRect knobRect(QRect standardRect, bool hasTickMarks);

    void startTracking() { isMouseDown_ = true; }
    void stopTracking() { isMouseDown_ = false; }
    bool isMouseDown() const { return isMouseDown_; }

    // Draws the knob picture centred on knobRect.
    void drawKnob(QPainter& painter, QRect knobRect, ControlSize size, bool isEnabled) const;

private:
    bool isMouseDown_ = false;
};

}  // namespace cinebrook
