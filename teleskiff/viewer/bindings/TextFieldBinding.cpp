/*
 * Ties a line edit to a bound value. The first keystroke opens an edit on the value, and leaving
 * the field or pressing Return writes the text and closes the edit. Changes from elsewhere repaint
 * the field only while no edit is open. The editing_ flag pairs each beginEditing with exactly one
 * endEditing, even on destruction.
 */
#include "TextFieldBinding.h"

#include "ValueText.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace teleskiff {

namespace {

// 0 to 65535, or nothing: an empty field must be acceptable too, or it could never be left
// empty to go back to the default.
const QRegularExpression portText(
    QStringLiteral("|[0-9]{1,4}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5]"));

}  // namespace

TextFieldBinding::TextFieldBinding(QLineEdit* field, BoundValue* value, Kind kind, const QString& emptyPlaceholder)
    : QObject(field), field_(field), value_(value), kind_(kind), emptyPlaceholder_(emptyPlaceholder) {
    // The binding is a child of the field and now owns the value, so both are deleted with the
    // line edit.
    value_->setParent(this);
    if (kind_ == Kind::Port) field->setValidator(new QRegularExpressionValidator(portText, field));
    connect(field, &QLineEdit::textEdited, this, &TextFieldBinding::textEdited);
    connect(field, &QLineEdit::editingFinished, this, &TextFieldBinding::commitEditing);
    connect(value_, &BoundValue::changed, this, &TextFieldBinding::refresh);
    refresh();
}

TextFieldBinding::~TextFieldBinding() {
    // The controller must not be left with an editor that is gone.
    if (editing_) value_->endEditing(this);
}

void TextFieldBinding::textEdited() {
    if (editing_) return;
    editing_ = true;
    value_->beginEditing(this);
}

void TextFieldBinding::commitEditing() {
    // field_ is a QPointer and becomes null once the line edit is gone, so a late commit does
    // nothing.
    if (!editing_ || !field_) return;
    const QString text = field_->text();
    // Port text goes through ValueText::number, so "5900" is stored as an integer and an empty
    // field as null.
    value_->setValue(kind_ == Kind::Port ? ValueText::number(text) : platform::plist::Value(text.toStdString()));
    // Cleared before refresh, which returns early while an edit is open.
    editing_ = false;
    value_->endEditing(this);
    refresh();
}

void TextFieldBinding::refresh() {
    if (editing_ || !field_) return;
    const BoundValue::State state = value_->state();
    field_->setEnabled(state != BoundValue::State::NoSelection);
    switch (state) {
    case BoundValue::State::NoSelection:
        field_->clear();
        field_->setPlaceholderText(tr("No Selection"));
        break;
    case BoundValue::State::MultipleValues:
        field_->clear();
        field_->setPlaceholderText(tr("Multiple Values"));
        break;
    case BoundValue::State::Single:
        field_->setText(ValueText::display(value_->value()));
        field_->setPlaceholderText(emptyPlaceholder_);
        break;
    }
}

}  // namespace teleskiff
