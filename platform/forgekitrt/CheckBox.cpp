/*
 * Wraps a QCheckBox as a named control whose Action event fires only on the user's clicks; value
 * and caption read and write the box directly.
 */
#include "CheckBox.h"

#include <QCheckBox>

namespace forgekit {

CheckBox::CheckBox(const QString& name) : RectControl(name, new QCheckBox), box_(static_cast<QCheckBox*>(widget())) {
    // clicked, unlike toggled, comes from the user only.
    QObject::connect(box_, &QCheckBox::clicked, [this] { raiseAction(); });
}

bool CheckBox::value() const { return box_->isChecked(); }

// setChecked emits no clicked signal, so this raises no Action.
void CheckBox::setValue(bool checked) { box_->setChecked(checked); }

QString CheckBox::caption() const { return box_->text(); }

void CheckBox::setCaption(const QString& caption) { box_->setText(caption); }

}  // namespace forgekit
