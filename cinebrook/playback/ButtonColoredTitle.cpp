/*
 * Sets white text for the active and inactive palette groups only, leaving disabled text to the
 * style, and removes focus; the constructor applies this at once.
 */
#include "ButtonColoredTitle.h"

namespace cinebrook {

ButtonColoredTitle::ButtonColoredTitle(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    awakeFromNib();
}

void ButtonColoredTitle::awakeFromNib() {
    setFocusPolicy(Qt::NoFocus);
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::ButtonText, Qt::white);
    setPalette(colours);
}

}  // namespace cinebrook
