/*
 * Sits between the host list model and the table. content_ holds every entry, arranged_ filters it
 * for display, and selection_ selects rows of arranged_, so every row number handled here is a row
 * of the filtered view. Adds are held back while any bound editor is open and appended once one
 * closes with no other open; drags inside the table carry those row numbers as text and become a
 * move of entries in content_. The constructor ends the process when not on the main thread.
 */
#include "QBXDragArrayController.h"

#include "BoundEditor.h"
#include "EngineLog.h"
#include "HostListFilter.h"
#include "HostListModel.h"
#include "MainThread.h"
#include "PreferenceKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>

#include <algorithm>
#include <cstdlib>

namespace teleskiff {

using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

constexpr const char* newEntryName = "new server";
constexpr const char* newEntryAddresses = "not set yet";
// Separates row numbers in the drag payload: rows 0, 2 and 5 travel as 0,2,5.
constexpr char rowSeparator = ',';

bool holds(const std::vector<HostEntryHandle>& entries, const HostEntry* entry) {
    return std::any_of(entries.begin(), entries.end(),
                       [entry](const HostEntryHandle& candidate) { return candidate.get() == entry; });
}

}  // namespace

QBXDragArrayController::QBXDragArrayController(platform::Defaults& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences) {
    // Checked before any model is made.
    endProcessUnlessOnMainThread();
    content_ = new HostListModel(preferences_, this);
    arranged_ = new HostListFilter(*content_, *this);
    // The selection lives on the filtered model, so its rows are the ones the table shows.
    selection_ = new QItemSelectionModel(arranged_, this);
    connect(selection_, &QItemSelectionModel::selectionChanged, this, &QBXDragArrayController::selectionChanged);
    // Rows leaving or moving may change the selection without a word from the selection model.
    connect(arranged_, &QAbstractItemModel::rowsRemoved, this, &QBXDragArrayController::selectionChanged);
    connect(arranged_, &QAbstractItemModel::layoutChanged, this, &QBXDragArrayController::selectionChanged);
    connect(arranged_, &QAbstractItemModel::modelReset, this, &QBXDragArrayController::selectionChanged);
    // A change of the discovery switch refilters at once, so discovered hosts are hidden or shown.
    bonjourDisabledObserver_ = std::make_unique<PreferenceObserver>(
        preferences_, PreferenceKeys::bonjourDisabled, [this] { rearrangeObjects(); });
    rearrangeObjects();
}

QBXDragArrayController::~QBXDragArrayController() = default;

void QBXDragArrayController::endProcessUnlessOnMainThread() {
    // Off the main thread it logs, asks the event loop to quit and exits at once with status 1; it
    // never returns there.
    if (platform::isMainThread()) return;
    ENGINE_LOG("wrong thread.");
    QCoreApplication::quit();
    std::exit(1);
}

void QBXDragArrayController::setTableView(QTableView* table) {
    table_ = table;
    table->setModel(arranged_);
    table->setSelectionModel(selection_);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are not edited in place; values change through the bound editor fields.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->setDropIndicatorShown(true);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDefaultDropAction(Qt::MoveAction);
    table->setDragDropOverwriteMode(false);
    connect(table, &QAbstractItemView::doubleClicked, this, &QBXDragArrayController::doubleAction);
}

void QBXDragArrayController::setDoubleClickedButton(QAbstractButton* button) {
    doubleClickedButton_ = button;
}

const std::vector<HostEntryHandle>& QBXDragArrayController::contentObjects() const {
    return content_->entries();
}

std::vector<HostEntryHandle> QBXDragArrayController::arrangedObjects() const {
    std::vector<HostEntryHandle> shown;
    for (int row = 0; row < arranged_->rowCount(); ++row) shown.push_back(arranged_->entryAt(row));
    return shown;
}

std::vector<HostEntryHandle> QBXDragArrayController::selectedObjects() const {
    QModelIndexList rows = selection_->selectedRows();
    // selectedRows comes in selection order; sorting makes the result follow the order shown.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<HostEntryHandle> selected;
    for (const QModelIndex& row : rows) selected.push_back(arranged_->entryAt(row.row()));
    return selected;
}

void QBXDragArrayController::setSelectedObjects(const std::vector<HostEntryHandle>& entries) {
    std::vector<int> rows;
    for (int row = 0; row < arranged_->rowCount(); ++row)
        if (holds(entries, arranged_->entryAt(row).get())) rows.push_back(row);
    selectRows(rows);
}

void QBXDragArrayController::selectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    for (int row : rows) selection.select(arranged_->index(row, 0), arranged_->index(row, arranged_->columnCount() - 1));
    // Replaces the whole selection, each row across all columns.
    selection_->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex current = rows.empty() ? QModelIndex() : arranged_->index(rows.front(), 0);
    // The current index moves to the first row without changing the selection; with no rows it is
    // cleared.
    selection_->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void QBXDragArrayController::objectDidBeginEditing(BoundEditor* editor) {
    if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end()) editors_.push_back(editor);
    // The selection at the start of editing is kept, to be restored when the editor ends.
    selectedObjectsDuringEditing_ = selectedObjects();
}

void QBXDragArrayController::objectDidEndEditing(BoundEditor* editor) {
    std::erase(editors_, editor);
    if (!addArray_.empty()) {
        // Moved out and then cleared so the holding list is surely empty before addObjects, which
        // puts the entries back in it when another editor is still open.
        const std::vector<HostEntryHandle> waiting = std::move(addArray_);
        addArray_.clear();
        addObjects(waiting);
        // Another editor still open holds them back again.
        if (!isEditing()) emit heldObjectsAdded(waiting);
    }
    const std::vector<HostEntryHandle> kept = std::move(selectedObjectsDuringEditing_);
    selectedObjectsDuringEditing_.clear();
    setSelectedObjects(kept);
}

void QBXDragArrayController::commitEditing() {
    // Loops over a copy, so an editor leaving the list while it commits does not disturb the loop.
    const std::vector<BoundEditor*> editing = editors_;
    for (BoundEditor* editor : editing) editor->commitEditing();
}

void QBXDragArrayController::addOne() {
    const HostEntryHandle entry = newObject();
    addObject(entry);
    // When an editor is open the entry is only held, so it has no row yet and this clears the
    // selection.
    setSelectedObjects({entry});
}

void QBXDragArrayController::addObject(const HostEntryHandle& entry) {
    addObjects({entry});
}

void QBXDragArrayController::addObjects(const std::vector<HostEntryHandle>& entries) {
    if (isEditing()) {
        addArray_.insert(addArray_.end(), entries.begin(), entries.end());
        return;
    }
    // The selection and the focused widget are saved and restored around the insert; QPointer
    // skips a focus widget deleted in between.
    const std::vector<HostEntryHandle> selected = selectedObjects();
    const QPointer<QWidget> focused = table_ ? table_->window()->focusWidget() : nullptr;
    for (const HostEntryHandle& entry : entries) arranged_->keepShown(entry.get());
    content_->appendEntries(entries);
    setSelectedObjects(selected);
    if (focused) focused->setFocus();
}

HostEntryHandle QBXDragArrayController::newObject() const {
    Dictionary values;
    const Value encodings = preferences_.value(PreferenceKeys::encodingTypes);
    // The global encodings are copied only when stored as an array.
    if (encodings.asArray()) values.emplace(PreferenceKeys::encodingTypes, encodings);
    const auto named = std::count_if(content_->entries().begin(), content_->entries().end(), [](const HostEntryHandle& entry) {
        const Value name = entry->value(PreferenceKeys::hostName);
        return name.asString() && name.asString()->starts_with(newEntryName);
    });
    // Counts names starting with the prefix: none gives new server, one gives new server 2, two
    // give new server 3.
    values.emplace(PreferenceKeys::hostName,
                   named == 0 ? std::string(newEntryName) : std::string(newEntryName) + " " + std::to_string(named + 1));
    values.emplace(PreferenceKeys::networkAddresses, newEntryAddresses);
    return HostEntry::make(std::move(values));
}

void QBXDragArrayController::remove() {
    content_->removeEntries(selectedObjects());
}

void QBXDragArrayController::search(const QString& text) {
    setSearchString(text);
    rearrangeObjects();
}

void QBXDragArrayController::setSearchString(const QString& text) {
    // Empty text is kept as a null QString.
    searchString_ = text.isEmpty() ? QString() : text;
}

void QBXDragArrayController::rearrangeObjects() {
    arranged_->setSearchString(searchString_);
    arranged_->setHidesDiscoveredHosts(preferences_.boolForKey(PreferenceKeys::bonjourDisabled));
    arranged_->rearrange();
}

void QBXDragArrayController::doubleAction() {
    // Presses the button only when a row is selected and a button was set.
    if (!selection_->selectedRows().isEmpty() && doubleClickedButton_) doubleClickedButton_->click();
}

QMimeData* QBXDragArrayController::writeRows(const std::vector<int>& rows) {
    QByteArray text;
    for (int row : rows) {
        if (!text.isEmpty()) text += rowSeparator;
        text += QByteArray::number(row);
    }
    auto* data = new QMimeData;
    data->setData(dragType, text);
    // The payload's address is remembered so isOwnDrag can tell a drag from this table apart from
    // others carrying the same format.
    ownDrag_ = data;
    return data;
}

bool QBXDragArrayController::isOwnDrag(const QMimeData* data) const {
    return data && data == ownDrag_ && data->hasFormat(dragType);
}

Qt::DropAction QBXDragArrayController::validateDrop(const QMimeData* data, int row, bool onRow) const {
    // Only drops between rows are taken. With 4 rows shown, row may be 0 to 4, 4 meaning after the
    // last.
    if (onRow || row < 0 || row > arranged_->rowCount()) return Qt::IgnoreAction;
    return draggedRows(data) ? Qt::MoveAction : Qt::IgnoreAction;
}

bool QBXDragArrayController::acceptDrop(const QMimeData* data, int row, bool onRow) {
    if (validateDrop(data, row, onRow) != Qt::MoveAction) return false;
    // Engaged, since validateDrop just checked the same data.
    const std::optional<std::vector<int>> rows = draggedRows(data);
    // Selecting the dragged rows and reading them back yields the moved entries in the order
    // shown.
    selectRows(*rows);
    const std::vector<HostEntryHandle> moved = selectedObjects();
    if (moved.empty()) return false;
    content_->moveEntries(moved, dropAnchor(row, moved));
    setSelectedObjects(moved);
    rearrangeObjects();
    return true;
}

// The first shown entry from `row` on that is not moved; null when there is none.
const HostEntry* QBXDragArrayController::dropAnchor(int row, const std::vector<HostEntryHandle>& moved) const {
    // Example: shown A B C D, B dragged to row 1: row 1 holds B itself, so C is the anchor and B
    // stays put; a drop at row 4 gives null, moving to the end.
    for (int shown = row; shown < arranged_->rowCount(); ++shown) {
        const HostEntryHandle entry = arranged_->entryAt(shown);
        if (!holds(moved, entry.get())) return entry.get();
    }
    return nullptr;
}

// The dragged rows, when the drag began in this table and names only rows it shows.
std::optional<std::vector<int>> QBXDragArrayController::draggedRows(const QMimeData* data) const {
    if (!isOwnDrag(data)) return std::nullopt;
    std::vector<int> rows;
    for (const QByteArray& field : data->data(dragType).split(rowSeparator)) {
        bool isNumber = false;
        const int row = field.toInt(&isNumber);
        // One bad field rejects the whole payload; an empty payload splits into one empty field,
        // which is not a number.
        if (!isNumber || row < 0 || row >= arranged_->rowCount()) return std::nullopt;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace teleskiff
