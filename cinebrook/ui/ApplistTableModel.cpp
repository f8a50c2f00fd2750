/*
 * A Qt table model over the applist controller's arranged objects. Cells are read live from the
 * records, while shown_ keeps a snapshot of each row's record, name and path. That snapshot lets
 * followArrangedObjects tell a reordering or membership change, which resets the model, apart from
 * value edits, which signal only the rows they touch. setData writes through to the record and
 * updates the snapshot.
 */
#include "ApplistTableModel.h"

#include "ApplicationEntry.h"
#include "RecordKeys.h"

#include <QFileInfo>

#include <algorithm>

namespace cinebrook {

ApplistTableModel::ApplistTableModel(ArrayController& applistArrayController, QObject* parent)
    : QAbstractTableModel(parent), applistArrayController_(applistArrayController) {
    // The signal is connected before the first snapshot is taken, so a change arriving during
    // construction is still followed.
    connect(&applistArrayController_, &ArrayController::arrangedObjectsChanged, this, [this] { followArrangedObjects(); });
    shown_ = shownRows();
}

std::vector<ApplistTableModel::ShownRow> ApplistTableModel::shownRows() const {
    std::vector<ShownRow> rows;
    for (const platform::objectstore::ObjectRef& entry : applistArrayController_.arrangedObjects())
        rows.push_back({entry, entry->stringValue(recordKeys::appName), entry->stringValue(recordKeys::filePath)});
    return rows;
}

// The same entries in the same order: only rows whose name or path changed are told, so an
// edit in progress elsewhere keeps its text, and the current row and selection stay.
void ApplistTableModel::followArrangedObjects() {
    std::vector<ShownRow> now = shownRows();
    // Entries are compared as record references, not by their values, so renaming an entry does
    // not count as a different entry.
    const bool sameEntries = now.size() == shown_.size() &&
                             std::equal(now.begin(), now.end(), shown_.begin(),
                                        [](const ShownRow& a, const ShownRow& b) { return a.entry == b.entry; });
    // A change in count or order resets the model, and views drop their selection when that
    // happens.
    if (!sameEntries) {
        beginResetModel();
        shown_ = std::move(now);
        endResetModel();
        return;
    }
    // Example: if only the third entry is renamed, only row 2 gets dataChanged, covering both of
    // its columns.
    for (std::size_t row = 0; row < now.size(); ++row) {
        if (now[row].name == shown_[row].name && now[row].path == shown_[row].path) continue;
        shown_[row] = now[row];
        const int at = static_cast<int>(row);
        emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
    }
}

int ApplistTableModel::rowCount(const QModelIndex& parent) const {
    // This is a flat table, so a valid parent has no child rows.
    return parent.isValid() ? 0 : static_cast<int>(applistArrayController_.arrangedObjects().size());
}

int ApplistTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant ApplistTableModel::data(const QModelIndex& index, int role) const {
    // The row is rechecked against the controller, so a stale index gives an empty value.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& entry = applistArrayController_.arrangedObjects()[static_cast<std::size_t>(index.row())];
    if (index.column() == AppNameColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
        return entry->stringValue(recordKeys::appName);
    if (index.column() == AppIconColumn && role == Qt::DecorationRole) {
        const QString path = entry->stringValue(recordKeys::filePath);
        // No icon is shown for an empty path or a file that no longer exists. The icon is rebuilt
        // on every decoration request.
        if (!path.isEmpty() && QFileInfo::exists(path)) return applicationEntry_::icon(path);
    }
    return {};
}

QVariant ApplistTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The icon column gets an empty header.
    return section == AppNameColumn ? tr("Application") : QString();
}

bool ApplistTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the name column accepts edits, and only through EditRole.
    if (!index.isValid() || index.column() != AppNameColumn || role != Qt::EditRole || index.row() >= rowCount()) return false;
    const auto& entry = applistArrayController_.arrangedObjects()[static_cast<std::size_t>(index.row())];
    // If the record refuses the value, nothing is changed and the edit is reported as failed.
    if (!entry->setValue(recordKeys::appName, value.toString())) return false;
    // Updating the snapshot first means the controller's later change notice finds this row
    // unchanged and does not signal it a second time.
    shown_[static_cast<std::size_t>(index.row())].name = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ApplistTableModel::flags(const QModelIndex& index) const {
    // The area outside any row accepts drops, which allows dropping below the last row.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == AppNameColumn) flags |= Qt::ItemIsEditable;
    return flags;
}

}  // namespace cinebrook
