/*
 * Draws a horizontal slider as a rounded bar and a round knob, and handles left-button drags
 * itself by turning the pointer's x into a value. The tag adds behaviour: the volume slider
 * mirrors the play volume preference in both directions, and the seek slider posts a notification
 * as a drag starts and ends. A drag begins with a left press and ends with the left release or
 * when the slider is hidden.
 */
#include "ControlSlider.h"

#include "MovieAttributeExtension.h"
#include "UserDefaultsExtension.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace {

constexpr const char* playVolumeKey = "optPlayVolume";
constexpr qreal knobExtent = 14;
constexpr qreal barInset = 5;
constexpr qreal barRadius = 2.0;
constexpr qreal knobInset = 2;
const QColor barColour = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
const QColor enabledKnobColour = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
const QColor disabledKnobColour = QColor::fromRgbF(0.5f, 0.5f, 0.5f);

bool isArrowKey(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

}  // namespace

ControlSlider::ControlSlider(int tag, QWidget* parent) : QSlider(Qt::Horizontal, parent), tag_(tag) {
    setProperty("tag", tag);
    setMinimumHeight(static_cast<int>(knobExtent) + 4);
    awakeFromNib();
}

ControlSlider::~ControlSlider() = default;

void ControlSlider::awakeFromNib() {
    setFocusPolicy(Qt::NoFocus);
    if (tag_ != playVolumeTag) return;
    // Values are whole steps from 0 to volumeSteps while the preference stores a fraction, so half
    // of volumeSteps writes 0.5.
    setRangeQuietly(0, volumeSteps);
    showPlayVolume();
    // Only user changes reach this handler: showPlayVolume sets the value with signals blocked, so
    // a change of the preference is not written back.
    connect(this, &QSlider::valueChanged, this, [](int value) {
        userDefaultsExtension_::setDefaultFloatValue(static_cast<float>(value) / volumeSteps, QString::fromLatin1(playVolumeKey));
    });
    playVolumeObserver_ = std::make_unique<PreferenceObserver>(QString::fromLatin1(playVolumeKey), this, [this] { showPlayVolume(); });
}

void ControlSlider::showPlayVolume() {
    setValueQuietly(static_cast<int>(std::lround(userDefaultsExtension_::defaultPlayVolume() * volumeSteps)));
}

void ControlSlider::setValueQuietly(int value) {
    // Blocks valueChanged for this scope; update repaints because the slider is drawn here from
    // value().
    const QSignalBlocker quiet(this);
    setValue(value);
    update();
}

void ControlSlider::setRangeQuietly(int minimum, int maximum) {
    const QSignalBlocker quiet(this);
    setRange(minimum, maximum);
    update();
}

// The bar runs between the knob's centres at either end, thinner than the knob.
QRectF ControlSlider::barRect() const {
    const qreal middle = height() / 2.0;
    // For a 100 by 18 widget the rect starts at x 7, y 2, and is 86 wide and 14 high, and the
    // insets leave a bar 4 high at y 7.
    const QRectF bar(knobExtent / 2, middle - knobExtent / 2, width() - knobExtent, knobExtent);
    return bar.adjusted(0, barInset, 0, -barInset);
}

QRectF ControlSlider::knobRect() const {
    const int travel = std::max(0, width() - static_cast<int>(knobExtent));
    const int left = QStyle::sliderPositionFromValue(minimum(), maximum(), value(), travel);
    return {static_cast<qreal>(left), height() / 2.0 - knobExtent / 2, knobExtent, knobExtent};
}

int ControlSlider::valueAt(const QPointF& position) const {
    const int travel = std::max(0, width() - static_cast<int>(knobExtent));
    // Subtracting half the knob puts the knob's centre under the pointer, and clamping maps the
    // end margins to the limits: with a travel of 86, x 3 gives position 0 and x 98 gives 86.
    const int along = static_cast<int>(std::lround(position.x() - knobExtent / 2));
    return QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(along, 0, travel), travel);
}

void ControlSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(barRect(), barRadius, barRadius);
    painter.fillPath(bar, barColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? enabledKnobColour : disabledKnobColour);
    painter.drawEllipse(knobRect().adjusted(knobInset, knobInset, -knobInset, -knobInset));
}

void ControlSlider::keyPressEvent(QKeyEvent* event) {
    // Arrow keys are accepted and dropped, so they neither move the slider nor reach the parent.
    if (isArrowKey(event->key())) {
        event->accept();
        return;
    }
    QSlider::keyPressEvent(event);
}

// Only an enabled slider hears the mouse: Qt hands a disabled one's presses and drags on to
// the widgets under it and so to the window.
void ControlSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // Tracking starts before the value jumps to the click, so the seek notification comes before
    // the change and the slider is already down.
    startTracking();
    setValue(valueAt(event->position()));
    event->accept();
}

void ControlSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!isTracking_) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    setValue(valueAt(event->position()));
    event->accept();
}

void ControlSlider::mouseReleaseEvent(QMouseEvent* event) {
    // The left release sets the final value before tracking stops, so the seek end notification
    // follows the last value.
    if (!isTracking_ || event->button() != Qt::LeftButton) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    setValue(valueAt(event->position()));
    stopTracking();
    event->accept();
}

// A slider that goes with its window in the middle of a drag lets the movie go on.
void ControlSlider::hideEvent(QHideEvent* event) {
    if (isTracking_) stopTracking();
    QSlider::hideEvent(event);
}

void ControlSlider::startTracking() {
    isTracking_ = true;
    setSliderDown(true);
    if (tag_ == seekTimeTag) movieAttributeExtension_::postMovieProcDidChangedNotification(true);
}

void ControlSlider::stopTracking() {
    isTracking_ = false;
    setSliderDown(false);
    if (tag_ == seekTimeTag) movieAttributeExtension_::postMovieProcDidChangedNotification(false);
}

}  // namespace cinebrook
