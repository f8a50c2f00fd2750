/*
 * Wraps a QPushButton: each click raises the control's Action event, and the caption and default
 * state map onto the button.
 */
#include "PushButton.h"

#include <QPushButton>

namespace forgekit {

PushButton::PushButton(const QString& name)
    : RectControl(name, new QPushButton), button_(static_cast<QPushButton*>(widget())) {
    // With auto-default off, focusing the button does not make it the default; only setDefault
    // does.
    button_->setAutoDefault(false);
    QObject::connect(button_, &QPushButton::clicked, [this] { raiseAction(); });
}

QString PushButton::caption() const { return button_->text(); }

void PushButton::setCaption(const QString& caption) { button_->setText(caption); }

bool PushButton::isDefault() const { return button_->isDefault(); }

void PushButton::setDefault(bool isDefault) { button_->setDefault(isDefault); }

}  // namespace forgekit
