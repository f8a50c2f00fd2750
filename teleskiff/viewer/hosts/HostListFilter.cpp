/*
 * Filters HostListModel rows through passes, except entries kept shown since the last
 * rearrangement. It maps shown rows to source entries and forwards drag and drop to the
 * controller, using shown row numbers.
 */
#include "HostListFilter.h"

#include "HostListModel.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"
#include "ValueText.h"

#include <QMimeData>

#include <set>
#include <vector>

namespace teleskiff {

HostListFilter::HostListFilter(HostListModel& hosts, QBXDragArrayController& controller)
    : QSortFilterProxyModel(&controller), hosts_(hosts), controller_(controller) {
    // Edits do not re-run filterAcceptsRow; only rearrange does.
    setDynamicSortFilter(false);
    setSourceModel(&hosts_);
}

void HostListFilter::rearrange() {
    // Cleared first, so the new pass judges every entry by passes alone.
    keptShown_.clear();
    invalidateFilter();
}

HostEntryHandle HostListFilter::entryAt(int row) const {
    const QModelIndex shown = index(row, 0);
    // A row past the end gives an invalid index and so a null handle.
    return shown.isValid() ? hosts_.entryAt(mapToSource(shown).row()) : nullptr;
}

bool HostListFilter::passes(const HostEntry& entry) const {
    // Any "bonjoureditable" value hides the entry, "NO" included.
    if (hidesDiscoveredHosts_ && entry.contains(PreferenceKeys::bonjourEditable)) return false;
    if (searchString_.isEmpty()) return true;
    return ValueText::display(entry.value(PreferenceKeys::hostName)).contains(searchString_, Qt::CaseInsensitive) ||
           ValueText::display(entry.value(PreferenceKeys::networkAddresses)).contains(searchString_, Qt::CaseInsensitive);
}

bool HostListFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const HostEntryHandle entry = hosts_.entryAt(sourceRow);
    // A row without an entry is never shown.
    return entry && (keptShown_.contains(entry.get()) || passes(*entry));
}

QStringList HostListFilter::mimeTypes() const {
    return {QBXDragArrayController::dragType};
}

QMimeData* HostListFilter::mimeData(const QModelIndexList& indexes) const {
    std::set<int> rows;
    // The set merges indexes from several columns of the same row and sorts the rows ascending.
    for (const QModelIndex& index : indexes) rows.insert(index.row());
    return controller_.writeRows(std::vector<int>(rows.begin(), rows.end()));
}

bool HostListFilter::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                     const QModelIndex& parent) const {
    return action == Qt::MoveAction &&
           controller_.validateDrop(data, dropRow(row, parent), parent.isValid()) == Qt::MoveAction;
}

bool HostListFilter::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                  const QModelIndex& parent) {
    return action == Qt::MoveAction && controller_.acceptDrop(data, dropRow(row, parent), parent.isValid());
}

int HostListFilter::dropRow(int row, const QModelIndex& parent) const {
    // A drop on empty space with 3 rows shown gives row 3. A drop onto an item keeps row -1 and is
    // passed on as onto an item.
    return row < 0 && !parent.isValid() ? rowCount() : row;
}

}  // namespace teleskiff
