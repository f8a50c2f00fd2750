/*
 * Enables the frame-time popup only while the frame type preference equals frameTypeAtTime, and
 * checks again at construction and on every change of that preference.
 */
#include "ButtonThumbsFrameSec.h"

#include "UserDefaultsExtension.h"

namespace cinebrook {

ButtonThumbsFrameSec::ButtonThumbsFrameSec(QWidget* parent) : QComboBox(parent) {
    frameTypeObserver_ = std::make_unique<PreferenceObserver>(frameTypeKey, this, [this] { changeButtonEnabled(); });
    changeButtonEnabled();
}

void ButtonThumbsFrameSec::changeButtonEnabled() {
    setEnabled(userDefaultsExtension_::defaultIntValue(frameTypeKey) == frameTypeAtTime);
}

}  // namespace cinebrook
