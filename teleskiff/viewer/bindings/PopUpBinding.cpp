/*
 * Fills a combo box from a choice list in the preferences and selects the item at the position the
 * bound index holds. The list observer refills the items whenever the list key changes, and each
 * refill ends in refresh(). An index change only refreshes the selection. A user's choice goes
 * straight to the index as an integer.
 */
#include "PopUpBinding.h"

#include "ValueText.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace teleskiff {

using platform::plist::Value;

PopUpBinding::PopUpBinding(QComboBox* popUp, BoundValue* index, platform::Defaults& preferences, std::string listKey,
                           const QString& absentPlaceholder)
    : QObject(popUp),
      popUp_(popUp),
      index_(index),
      absentPlaceholder_(absentPlaceholder),
      listObserver_(preferences, listKey,
                    [this, &preferences, listKey] { fillItems(preferences.value(listKey)); }) {
    index_->setParent(this);
    connect(popUp, &QComboBox::activated, this, &PopUpBinding::chosen);
    connect(index_, &BoundValue::changed, this, &PopUpBinding::refresh);
    fillItems(preferences.value(listKey));
}

void PopUpBinding::fillItems(const Value& list) {
    if (!popUp_) return;
    const QSignalBlocker quiet(popUp_);
    popUp_->clear();
    if (const platform::plist::Array* choices = list.asArray())
        for (const Value& choice : *choices) popUp_->addItem(ValueText::display(choice));
    refresh();
}

void PopUpBinding::refresh() {
    if (!popUp_) return;
    const QSignalBlocker quiet(popUp_);
    const BoundValue::State state = index_->state();
    popUp_->setEnabled(state != BoundValue::State::NoSelection);
    // -1 leaves no current item, so the placeholder text shows.
    int position = -1;
    switch (state) {
    case BoundValue::State::NoSelection: popUp_->setPlaceholderText(tr("No Selection")); break;
    case BoundValue::State::MultipleValues: popUp_->setPlaceholderText(tr("Multiple Values")); break;
    case BoundValue::State::Single: {
        const Value index = index_->value();
        popUp_->setPlaceholderText(absentPlaceholder_);
        // A null index keeps position -1, showing absentPlaceholder_.
        if (!index.isNull()) {
            // An index outside the list means its first element, as the lookup reads it.
            const std::int64_t stored = index.toInteger();
            // With three items, a stored 5 or -1 selects item 0.
            position = stored >= 0 && stored < popUp_->count() ? static_cast<int>(stored) : 0;
        }
        break;
    }
    }
    popUp_->setCurrentIndex(position);
}

void PopUpBinding::chosen(int position) {
    // Only a real row is stored, as its position in the list.
    if (position >= 0) index_->setValue(Value(position));
}

}  // namespace teleskiff
