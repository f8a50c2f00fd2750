/*
 * Shows a bound array of encoding dictionaries as checkable, draggable rows and writes the whole
 * array back after any check or move. refresh() rebuilds the rows and keeps the entries in shown_,
 * tagging each row with its entry's position. store() rebuilds the array in row order from shown_
 * through those tags, writing "use" only where the check changed. refreshing_ keeps the rebuild
 * and the renumbering from re-entering store() through itemChanged.
 */
#include "EncodingListBinding.h"

#include "PreferenceKeys.h"
#include "ValueText.h"

#include <QAbstractItemModel>
#include <QListWidget>

namespace teleskiff {

using platform::plist::Array;
using platform::plist::Value;

namespace {

constexpr int entryPositionRole = Qt::UserRole;

// An entry without "use" counts as used; a "use" of 0 turns it off.
bool isUsed(const Value& entry) {
    const Value* use = entry.find(PreferenceKeys::encodingUse);
    return use == nullptr || use->toInteger() != 0;
}

}  // namespace

EncodingListBinding::EncodingListBinding(QListWidget* list, BoundValue* encodings)
    : QObject(list), list_(list), encodings_(encodings) {
    encodings_->setParent(this);
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(list, &QListWidget::itemChanged, this, &EncodingListBinding::store);
    connect(list->model(), &QAbstractItemModel::rowsMoved, this, &EncodingListBinding::store);
    connect(encodings_, &BoundValue::changed, this, &EncodingListBinding::refresh);
    refresh();
}

void EncodingListBinding::refresh() {
    if (!list_) return;
    // Absent, several differing values or no selection all leave the list empty and disabled.
    const Value encodings = encodings_->state() == BoundValue::State::Single ? encodings_->value() : Value();
    const Array* entries = encodings.asArray();
    // Our own store coming back: the rows show it already (and may be in the middle of a drop).
    if (entries && *entries == shown_ && list_->isEnabled() && list_->count() == static_cast<int>(shown_.size())) return;

    refreshing_ = true;
    list_->clear();
    shown_ = entries ? *entries : Array();
    for (std::size_t position = 0; position < shown_.size(); ++position) {
        const Value* name = shown_[position].find(PreferenceKeys::encodingName);
        auto* item = new QListWidgetItem(name ? ValueText::display(*name) : QString(), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(isUsed(shown_[position]) ? Qt::Checked : Qt::Unchecked);
        item->setData(entryPositionRole, static_cast<int>(position));
    }
    list_->setEnabled(entries != nullptr);
    refreshing_ = false;
}

void EncodingListBinding::store() {
    if (refreshing_ || !list_) return;
    Array encodings;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        const int position = item->data(entryPositionRole).toInt();
        // A tag outside shown_ drops that row from the stored array.
        if (position < 0 || position >= static_cast<int>(shown_.size())) continue;
        Value entry = shown_[static_cast<std::size_t>(position)];
        const bool used = item->checkState() == Qt::Checked;
        // An entry without "use" counts as used: only a change is written into it.
        if (platform::plist::Dictionary* fields = entry.asDictionary(); fields && used != isUsed(entry))
            fields->insert_or_assign(PreferenceKeys::encodingUse, Value(used ? 1 : 0));
        encodings.push_back(std::move(entry));
    }
    // The rows now stand for the stored order.
    refreshing_ = true;
    // After dragging the last of three rows to the top, the tags read 2,0,1; renumbering to 0,1,2
    // matches them to the new shown_ set next.
    for (int row = 0; row < list_->count(); ++row) list_->item(row)->setData(entryPositionRole, row);
    refreshing_ = false;
    shown_ = encodings;
    // The changed signal comes back into refresh(), which returns early because the array equals
    // shown_.
    encodings_->setValue(Value(std::move(encodings)));
}

}  // namespace teleskiff
