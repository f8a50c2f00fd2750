/*
 * Presents the shared array controller's arranged records as a table. A static column table gives
 * each column its identifier, header title and sort key, and data() picks a helper for each column
 * by its identifier. sort() only passes a sort descriptor to the controller, whose
 * arrangedObjectsChanged signal then resets the whole model. Rows are looked up by index in the
 * controller's arranged objects at every call, so the model keeps no copy of them. Drags are built
 * from the distinct dragged rows through the pasteboard helpers.
 */
#include "FilelistTableModel.h"

#include "ArrayController.h"
#include "ConvertExtension.h"
#include "FilelistPasteboard.h"
#include "FileAttributeExtension.h"
#include "ItemKindIcon.h"
#include "ItemRoles.h"
#include "ItemToolTip.h"
#include "PictureFolderSupport.h"
#include "RecordKeys.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QDateTime>
#include <QLocale>
#include <QMimeData>
#include <QUrl>

#include <iterator>
#include <set>

namespace cinebrook {

using platform::objectstore::ManagedObject;
using platform::objectstore::ObjectRef;

namespace {

// One row of columnTable; an empty sortKey marks a column that does not sort.
struct ColumnDescription {
    const char* identifier;
    const char* title;
    const char* sortKey;
};

// The interface's columns: identifier, header title and the attribute that a click on the
// header sorts by (the two pictures do not sort).
constexpr ColumnDescription columnTable[] = {
    {"fileIcon", "", ""},
    {"image", "Image", ""},
    {"description", "Title", "title"},
    {"filePath", "Path", "filePath"},
    {"playTime", "Time", "playTime"},
    {"fileSize", "Size", "fileSize"},
    {"fileDate", "File Date", "fileDate"},
    {"fileTypeName", "File Type", "fileTypeName"},
    {"uniqueId", "ID", "uniqueId"},
    {"addDate", "Added", "addDate"},
};
// The column count everywhere; a column's number is its position in columnTable.
constexpr int columnTableSize = static_cast<int>(std::size(columnTable));

using itemToolTip::sizeText;
using itemToolTip::timeText;

// An invalid or missing date shows as an empty cell.
QString dateText(const QVariant& date) {
    const QDateTime dateTime = date.toDateTime();
    return dateTime.isValid() ? QLocale().toString(dateTime.toLocalTime(), QLocale::ShortFormat) : QString();
}

// A record with a play time of at least 1 but no image counts as sound; a play time of 0 means a
// picture.
bool isSound(const ManagedObject& record) {
    return record.integerValue(recordKeys::playTime) >= 1 && !record.boolValue(recordKeys::hasImage);
}

}  // namespace

FilelistTableModel::FilelistTableModel(ArrayController& filelistArrayController, QObject* parent)
    : QAbstractTableModel(parent), controller_(filelistArrayController) {
    // Any change of the arrangement resets the whole model, so views drop their indexes and row
    // count and ask again.
    connect(&controller_, &ArrayController::arrangedObjectsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

const QStringList& FilelistTableModel::columnIdentifiers() {
    // Built once from columnTable, so indexOf positions match the column numbers.
    static const QStringList identifiers = [] {
        QStringList list;
        for (const ColumnDescription& column : columnTable) list.append(QString::fromLatin1(column.identifier));
        return list;
    }();
    return identifiers;
}

int FilelistTableModel::columnOf(const QString& identifier) { return static_cast<int>(columnIdentifiers().indexOf(identifier)); }

QString FilelistTableModel::sortKeyOf(int column) {
    if (column < 0 || column >= columnTableSize) return QString();
    return QString::fromLatin1(columnTable[column].sortKey);
}

ObjectRef FilelistTableModel::recordAt(int row) const {
    const auto& arranged = controller_.arrangedObjects();
    // Out-of-range rows give null, which data() and mimeData() treat as no record.
    if (row < 0 || static_cast<std::size_t>(row) >= arranged.size()) return nullptr;
    return arranged[static_cast<std::size_t>(row)];
}

int FilelistTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(controller_.arrangedObjects().size());
}

int FilelistTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnTableSize; }

QVariant FilelistTableModel::data(const QModelIndex& index, int role) const {
    const ObjectRef record = index.isValid() ? recordAt(index.row()) : nullptr;
    if (!record) return {};
    // Column numbers are mapped back to identifiers, so the checks below follow the table's order.
    const QString identifier = columnIdentifiers().value(index.column());
    if (identifier == QLatin1String("image")) return imageValue(*record, role);
    if (identifier == QLatin1String("description")) return descriptionValue(*record, role);
    if (identifier == QLatin1String("fileIcon")) {
        if (role == Qt::DecorationRole) return itemKindIcon_::itemKindIcon(iconName(*record));
        if (role == iconNameRole) return iconName(*record);
        return {};
    }
    // The remaining columns are text; play time and size are right-aligned so that their digits
    // line up.
    if (role == Qt::DisplayRole) return displayValue(*record, identifier);
    if (role == Qt::TextAlignmentRole && (identifier == recordKeys::playTime.name || identifier == recordKeys::fileSize.name))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant FilelistTableModel::displayValue(const ManagedObject& record, const QString& identifier) const {
    if (identifier == recordKeys::playTime.name) return timeText(record.integerValue(recordKeys::playTime));
    if (identifier == recordKeys::fileSize.name) return sizeText(record.integerValue(recordKeys::fileSize));
    if (identifier == recordKeys::fileDate.name || identifier == recordKeys::addDate.name)
        return dateText(record.value(identifier));
    // Other identifiers are read as string attributes of the same name, for example filePath,
    // fileTypeName or uniqueId.
    return record.stringValue(identifier);
}

QVariant FilelistTableModel::imageValue(const ManagedObject& record, int role) const {
    if (role == itemRoles::thumbsPathRole) {
        // The thumbnail path is derived from the record's uniqueId, and the sound flag is passed
        // along with it.
        const QString thumbsPath = thumbsExtension_::getThumbsImagePath(record.stringValue(recordKeys::uniqueId));
        return pictureFolderSupport::imageFileOrPlaceholder(thumbsPath, isSound(record));
    }
    if (role == itemRoles::fileMissingRole)
        return fileAttributeExtension_::checkFileExist(record.stringValue(recordKeys::filePath)) != 1;
    return {};
}

QVariant FilelistTableModel::descriptionValue(const ManagedObject& record, int role) const {
    switch (role) {
    case itemRoles::descriptionRole:
        // Three tab-separated fields, the title, then "Time: …", then "Size: …", for the
        // description cell to lay out.
        return QStringLiteral("%1\t%2\t%3")
            .arg(record.stringValue(recordKeys::title), QStringLiteral("Time: %1").arg(timeText(record.integerValue(recordKeys::playTime))),
                 QStringLiteral("Size: %1").arg(sizeText(record.integerValue(recordKeys::fileSize))));
    case itemRoles::labelColorNoRole:
        return static_cast<int>(record.integerValue(recordKeys::labelColorNo));
    case itemRoles::fileMissingRole:
        return false;  // only the picture marks a missing file; the text is never dimmed
    case Qt::ToolTipRole:
        return toolTip(record);
    default:
        return {};
    }
}

QString FilelistTableModel::iconName(const ManagedObject& record) const {
    // A play time below 1 means a picture; otherwise hasImage tells video from sound, matching
    // isSound above.
    if (record.integerValue(recordKeys::playTime) < 1) return QStringLiteral("icon_picture");
    return record.boolValue(recordKeys::hasImage) ? QStringLiteral("icon_video") : QStringLiteral("icon_sound");
}

QString FilelistTableModel::toolTip(const ManagedObject& record) const {
    return itemToolTip::literalToolTip(itemToolTip::toolTipText(record));
}

QVariant FilelistTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTableSize) return {};
    if (role == userDefaultsExtension_::columnIdentifierRole) return QString::fromLatin1(columnTable[section].identifier);
    if (role == Qt::DisplayRole) return QString::fromLatin1(columnTable[section].title);
    return {};
}

Qt::ItemFlags FilelistTableModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space outside the rows, so drops there are allowed too.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    // Drop-enabled rows let the view tell a drop on a row from one between rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

void FilelistTableModel::sort(int column, Qt::SortOrder order) {
    const QString key = sortKeyOf(column);
    // Picture columns have an empty sort key and leave the current order unchanged.
    if (key.isEmpty()) return;
    // A single descriptor replaces any previous ones, so sorting uses one key at a time.
    controller_.setSortDescriptors({{key, order == Qt::AscendingOrder}});
}

QStringList FilelistTableModel::mimeTypes() const {
    return {filelistPasteboard::filelistPboardType, filelistPasteboard::fileNamesType};
}

QMimeData* FilelistTableModel::mimeData(const QModelIndexList& indexes) const {
    // A selection of whole rows sends one index per cell; the set keeps each row once, in
    // ascending order. Example: cells of rows 5, 2 and 5 yield the records of rows 2 and 5.
    std::set<int> rows;
    for (const QModelIndex& index : indexes)
        if (recordAt(index.row())) rows.insert(index.row());
    std::vector<ObjectRef> records;
    for (int row : rows) records.push_back(recordAt(row));
    return filelistPasteboard::mimeDataForItems(records);
}

// Drops coming in are only copies, while drags going out offer only a link.
Qt::DropActions FilelistTableModel::supportedDropActions() const { return Qt::CopyAction; }

Qt::DropActions FilelistTableModel::supportedDragActions() const { return Qt::LinkAction; }

void FilelistTableModel::reloadData() {
    // With no rows, index(0, 0) would be invalid, so nothing is signalled.
    if (rowCount() == 0) return;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace cinebrook
