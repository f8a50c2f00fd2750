/*
 * Keeps a check box and a bound boolean in step. A click writes the new state at once, and each
 * change of the value redraws the box, which is enabled only for a single value.
 */
#include "CheckBoxBinding.h"

#include <QCheckBox>
#include <QSignalBlocker>

namespace teleskiff {

CheckBoxBinding::CheckBoxBinding(QCheckBox* box, BoundValue* value) : QObject(box), box_(box), value_(value) {
    value_->setParent(this);
    connect(box, &QCheckBox::clicked, this, [this](bool checked) { value_->setValue(platform::plist::Value(checked)); });
    connect(value_, &BoundValue::changed, this, &CheckBoxBinding::refresh);
    refresh();
}

void CheckBoxBinding::refresh() {
    if (!box_) return;
    const QSignalBlocker quiet(box_);
    box_->setEnabled(value_->state() == BoundValue::State::Single);
    // No selection and several differing values both show unchecked.
    box_->setChecked(value_->state() == BoundValue::State::Single && value_->value().toBool());
}

}  // namespace teleskiff
