/*
 * Presents one key of the host list's selected entries as a bound value. State and value are
 * worked out again from the targets on each call. selectionChanged moves the per-entry
 * valueChanged connections to the newly selected entries, so changed fires for edits of this key
 * and after every selection change. Between beginEditing and endEditing the targets stay fixed to
 * the entries selected when the edit began.
 */
#include "SelectionValue.h"

#include "QBXDragArrayController.h"

#include <algorithm>

namespace teleskiff {

using platform::plist::Value;

SelectionValue::SelectionValue(QBXDragArrayController& controller, std::string key, QObject* parent)
    : BoundValue(parent), controller_(&controller), key_(std::move(key)) {
    connect(&controller, &QBXDragArrayController::selectionChanged, this, &SelectionValue::selectionChanged);
    // Run once here so the entries already selected are watched from the start.
    selectionChanged();
}

BoundValue::State SelectionValue::state() const {
    const std::vector<HostEntryHandle> entries = targets();
    if (entries.empty()) return State::NoSelection;
    const Value first = entries.front()->value(key_);
    // Compares every entry with the first, so a single selected entry is always Single.
    const bool allEqual = std::all_of(entries.begin(), entries.end(),
                                      [&](const HostEntryHandle& entry) { return entry->value(key_) == first; });
    return allEqual ? State::Single : State::MultipleValues;
}

Value SelectionValue::value() const {
    const std::vector<HostEntryHandle> entries = targets();
    // Anything but Single gives an empty Value. state() gathers the targets a second time.
    return state() == State::Single ? entries.front()->value(key_) : Value();
}

void SelectionValue::setValue(const Value& value) {
    for (const HostEntryHandle& entry : targets()) entry->setValue(key_, value);
}

void SelectionValue::beginEditing(BoundEditor* editor) {
    // Freezing the targets keeps a selection change during the edit from sending the edit to other
    // entries.
    editTargets_ = targets();
    editing_ = true;
    if (controller_) controller_->objectDidBeginEditing(editor);
}

void SelectionValue::endEditing(BoundEditor* editor) {
    editing_ = false;
    editTargets_.clear();
    if (controller_) controller_->objectDidEndEditing(editor);
}

std::vector<HostEntryHandle> SelectionValue::targets() const {
    if (editing_) return editTargets_;
    return controller_ ? controller_->selectedObjects() : std::vector<HostEntryHandle>();
}

void SelectionValue::selectionChanged() {
    // Drops every connection from a formerly watched entry to this object, so no entry is ever
    // connected twice.
    for (const HostEntryHandle& entry : watched_) disconnect(entry.get(), nullptr, this, nullptr);
    watched_ = controller_ ? controller_->selectedObjects() : std::vector<HostEntryHandle>();
    const QString key = QString::fromStdString(key_);
    for (const HostEntryHandle& entry : watched_) {
        connect(entry.get(), &HostEntry::valueChanged, this, [this, key](const QString& changedKey) {
            if (changedKey == key) emit changed();
        });
    }
    emit changed();
}

}  // namespace teleskiff
