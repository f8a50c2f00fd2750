/*
 * Keeps the host list as a flat table model over shared entry handles, read from the host-list
 * preference when built and written back whole, as an array of each entry's values, after each
 * change made through it. appendEntries, removeEntries and moveEntries wrap the Qt row or layout
 * notices and then call store(); edits inside an entry reach entryChanged through the connection
 * watch() makes. A list stored elsewhere arrives at preferenceChanged, which updates entries in
 * place by position and adds or drops rows at the end, with followingStore_ set so no write
 * happens meanwhile. Status icons are cached by file path.
 */
#include "HostListModel.h"

#include "PreferenceKeys.h"
#include "ValueText.h"

#include <QFileInfo>

#include <algorithm>

namespace teleskiff {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

HostListModel::HostListModel(platform::Defaults& preferences, QObject* parent)
    : QAbstractTableModel(parent), preferences_(preferences) {
    // The first list is read in before the observer exists, so it skips preferenceChanged and
    // loading writes nothing back.
    loadFromPreferences();
    // The callback rereads the preference on each notice; preferenceChanged ignores a value equal
    // to the model's own stored form, such as one it just wrote.
    observer_ = std::make_unique<PreferenceObserver>(preferences_, PreferenceKeys::hostList, [this] {
        preferenceChanged(preferences_.value(PreferenceKeys::hostList));
    });
}

HostEntryHandle HostListModel::entryAt(int row) const {
    // Rows outside 0..size-1 give a null handle, which data() checks.
    if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[static_cast<std::size_t>(row)];
}

// A linear scan by raw pointer; removal and every entry change go through it.
int HostListModel::rowOf(const HostEntry* entry) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [entry](const HostEntryHandle& candidate) { return candidate.get() == entry; });
    return found == entries_.end() ? -1 : static_cast<int>(found - entries_.begin());
}

void HostListModel::appendEntries(const std::vector<HostEntryHandle>& added) {
    if (added.empty()) return;
    const int first = static_cast<int>(entries_.size());
    // Handles are not checked against the list. Example: with 3 rows, adding 2 announces rows 3 to
    // 4 before they are pushed.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
    for (const HostEntryHandle& entry : added) {
        entries_.push_back(entry);
        watch(entry);
    }
    endInsertRows();
    // One write for the whole batch, after the view has seen all the rows.
    store();
}

void HostListModel::removeEntries(const std::vector<HostEntryHandle>& removed) {
    bool changed = false;
    for (const HostEntryHandle& entry : removed) {
        // Each row is looked up again because every erase shifts the rows after it; a handle not
        // in the list, or named a second time, finds -1 and is skipped.
        const int row = rowOf(entry.get());
        if (row < 0) continue;
        beginRemoveRows(QModelIndex(), row, row);
        // Cuts every connection from the entry to this model, so an entry still held elsewhere no
        // longer reaches entryChanged.
        disconnect(entry.get(), nullptr, this, nullptr);
        entries_.erase(entries_.begin() + row);
        endRemoveRows();
        changed = true;
    }
    if (changed) store();
}

void HostListModel::moveEntries(const std::vector<HostEntryHandle>& moved, const HostEntry* anchor) {
    std::vector<HostEntryHandle> order;
    for (const HostEntryHandle& entry : entries_)
        if (std::find(moved.begin(), moved.end(), entry) == moved.end()) order.push_back(entry);
    const auto anchorPosition = std::find_if(order.begin(), order.end(),
                                             [anchor](const HostEntryHandle& entry) { return entry.get() == anchor; });
    // Example: rows A B C D, moved D then B, anchor C: order is A C, and inserting before C gives
    // A D B C. A null anchor, or one not left in order, inserts at the end.
    order.insert(anchor ? anchorPosition : order.end(), moved.begin(), moved.end());
    reorder(std::move(order));
}

void HostListModel::reorder(std::vector<HostEntryHandle> order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection, are read while entries_ still has the old order,
    // because their rows are looked up in it below.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex& index : before) {
        const HostEntry* entry = entries_[static_cast<std::size_t>(index.row())].get();
        const auto position = std::find_if(order.begin(), order.end(),
                                           [entry](const HostEntryHandle& candidate) { return candidate.get() == entry; });
        // An entry missing from the new order gets an invalid index, which invalidates that
        // persistent index.
        after.append(position == order.end()
                         ? QModelIndex()
                         : this->index(static_cast<int>(position - order.begin()), index.column()));
    }
    // Assigned only after the mapping loop, which reads the old rows.
    entries_ = std::move(order);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    store();
}

int HostListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int HostListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HostListModel::data(const QModelIndex& index, int role) const {
    // An invalid index or a row out of range yields an empty value for every role.
    const HostEntryHandle entry = index.isValid() ? entryAt(index.row()) : nullptr;
    if (!entry) return {};
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn: return ValueText::display(entry->value(PreferenceKeys::hostName));
        case AddressColumn: return ValueText::display(entry->value(PreferenceKeys::networkAddresses));
        case StatusColumn: return ValueText::display(entry->value(PreferenceKeys::connectionStatusText));
        default: return {};
        }
    }
    // The image column shows no text; its icon comes from a file path stored in the entry.
    if (role == Qt::DecorationRole && index.column() == ImageColumn)
        return statusImage(entry->value(PreferenceKeys::connectionImage));
    return {};
}

QVariant HostListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case NameColumn: return tr("Name");
    case AddressColumn: return tr("Address");
    case StatusColumn: return tr("Status");
    default: return {};
    }
}

Qt::ItemFlags HostListModel::flags(const QModelIndex& index) const {
    // The list itself takes drops past its last row; rows take them too, so that a drop on a
    // row can be told apart and refused.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// A preference that is not an array gives an empty list, and items that are not dictionaries are
// skipped; nothing is written back.
void HostListModel::loadFromPreferences() {
    const Value stored = preferences_.value(PreferenceKeys::hostList);
    if (const Array* hosts = stored.asArray()) {
        for (const Value& host : *hosts) {
            if (const Dictionary* values = host.asDictionary()) {
                entries_.push_back(HostEntry::make(*values));
                watch(entries_.back());
            }
        }
    }
}

// Another writer stored the list: take it in place, keeping the live entries by position.
void HostListModel::preferenceChanged(const Value& stored) {
    // Already equal to what the model would store, so the rows match.
    if (stored == storedForm()) return;
    std::vector<Dictionary> incoming;
    if (const Array* hosts = stored.asArray())
        for (const Value& host : *hosts)
            if (const Dictionary* values = host.asDictionary()) incoming.push_back(*values);

    followingStore_ = true;
    // Example: 5 live entries and 3 incoming replace rows 0 to 2 and remove rows 3 to 4; 2 live
    // and 4 incoming replace rows 0 to 1 and insert rows 2 to 3.
    const std::size_t kept = std::min(incoming.size(), entries_.size());
    for (std::size_t row = 0; row < kept; ++row) entries_[row]->replaceValues(incoming[row]);
    if (incoming.size() > kept) {
        beginInsertRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(incoming.size()) - 1);
        for (std::size_t row = kept; row < incoming.size(); ++row) {
            entries_.push_back(HostEntry::make(incoming[row]));
            watch(entries_.back());
        }
        endInsertRows();
    } else if (entries_.size() > kept) {
        beginRemoveRows(QModelIndex(), static_cast<int>(kept), static_cast<int>(entries_.size()) - 1);
        for (std::size_t row = kept; row < entries_.size(); ++row) disconnect(entries_[row].get(), nullptr, this, nullptr);
        entries_.resize(kept);
        endRemoveRows();
    }
    followingStore_ = false;
}

// The lambda captures the raw pointer, not the handle, so the connection holds no reference to the
// entry that emits it; using this as context ends it with the model.
void HostListModel::watch(const HostEntryHandle& entry) {
    connect(entry.get(), &HostEntry::valueChanged, this,
            [this, raw = entry.get()](const QString& key) { entryChanged(raw, key); });
}

// A connection's status is the running program's: the start cleans it from the stored list
// anyway. Storing it would write (and flush) the whole list on the main thread for every step
// of every connection, several times for each at quit.
void HostListModel::entryChanged(const HostEntry* entry, const QString& key) {
    const int row = rowOf(entry);
    if (row < 0) return;
    // The whole row is refreshed, whatever key changed.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    if (key == QLatin1String(PreferenceKeys::connectionStatus) ||
        key == QLatin1String(PreferenceKeys::connectionStatusText))
        return;
    store();
}

void HostListModel::store() {
    if (followingStore_) return;
    preferences_.setValue(PreferenceKeys::hostList, storedForm());
}

// Serves both for writing and for comparing incoming values in preferenceChanged.
Value HostListModel::storedForm() const {
    Array hosts;
    hosts.reserve(entries_.size());
    for (const HostEntryHandle& entry : entries_) hosts.emplace_back(entry->values());
    return hosts;
}

QIcon HostListModel::statusImage(const Value& path) const {
    const QString file = ValueText::display(path);
    if (file.isEmpty()) return {};
    auto cached = statusImages_.find(file);
    if (cached == statusImages_.end())
        cached = statusImages_.insert(file, QFileInfo(file).isFile() ? QIcon(file) : QIcon());
    return *cached;
}

}  // namespace teleskiff
