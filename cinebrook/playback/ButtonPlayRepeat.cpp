/*
 * Keeps the repeat mode only in the preference store: a click writes the next mode, and the
 * preference observer redraws the picture from the stored value, so the click never sets the
 * picture itself.
 */
#include "ButtonPlayRepeat.h"

#include "PlayerButtonImage.h"
#include "UserDefaultsExtension.h"

namespace cinebrook {

ButtonPlayRepeat::ButtonPlayRepeat(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("btnPlayRepeat"));
    setFlat(true);
}

ButtonPlayRepeat::~ButtonPlayRepeat() = default;

void ButtonPlayRepeat::awakeFromNib() {
    // UniqueConnection keeps a repeated awakeFromNib from making one click step the mode twice.
    connect(this, &QPushButton::clicked, this, &ButtonPlayRepeat::changePlayRepeat, Qt::UniqueConnection);
    setFocusPolicy(Qt::NoFocus);
    changeButtonImage();
    preferenceObserver_ =
        std::make_unique<PreferenceObserver>(QString::fromLatin1(defaultKey), this, [this] { changeButtonImage(); });
}

void ButtonPlayRepeat::changePlayRepeat() {
    const int mode = userDefaultsExtension_::defaultIntValue(QString::fromLatin1(defaultKey));
    // For example, 0 gives 1, 1 gives 2, and 2, -1 or 5 give 0.
    const int next = mode >= repeatOff && mode < repeatOne ? mode + 1 : repeatOff;
    userDefaultsExtension_::setDefaultIntValue(next, QString::fromLatin1(defaultKey));
}

QString ButtonPlayRepeat::imageNameForMode(int mode) {
    switch (mode) {
    case repeatAll: return QStringLiteral("btn_repeat_all");
    case repeatOne: return QStringLiteral("btn_repeat_one");
    default: return QStringLiteral("btn_repeat_off");
    }
}

void ButtonPlayRepeat::changeButtonImage() {
    // Unknown stored modes show the off picture, matching how changePlayRepeat treats them.
    const QString imageName = imageNameForMode(userDefaultsExtension_::defaultIntValue(QString::fromLatin1(defaultKey)));
    setIcon(playerButtonImage(imageName));
    setProperty("imageName", imageName);
}

}  // namespace cinebrook
