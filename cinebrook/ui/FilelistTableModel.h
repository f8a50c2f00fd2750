#pragma once

#include "ManagedObject.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace cinebrook {

class ArrayController;

// The item table's rows and cells: one row per arranged object of the shared "filelist"
// controller, one column per identifier of columnIdentifiers(). The two drawn columns carry
// their content in the roles of ItemRoles.h ("image" for RoundImageCell, "description" for
// ItemDescTextCell); the others are plain text or an icon. Drags out carry the records as
// "FilelistPboardType" (their URIs joined by ",") and the existing files as file URLs.
class FilelistTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // QString: which of the three kind icons the "fileIcon" column shows.
    static constexpr int iconNameRole = Qt::UserRole + 120;

    explicit FilelistTableModel(ArrayController& filelistArrayController, QObject* parent = nullptr);

    // "description" and the nine optional columns, in the table's order.
    static const QStringList& columnIdentifiers();
    static int columnOf(const QString& identifier);  // -1 for an unknown identifier
    // The attribute a column sorts by; "" for the columns that do not sort.
    static QString sortKeyOf(int column);

    ArrayController& arrayController() const { return controller_; }
    platform::objectstore::ObjectRef recordAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the shared controller by the column's attribute; nothing for the columns that do not sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;

    // Every cell is asked again (the records changed without the arrangement changing).
    void reloadData();

private:
    QVariant displayValue(const platform::objectstore::ManagedObject& record, const QString& identifier) const;
    QVariant imageValue(const platform::objectstore::ManagedObject& record, int role) const;
    QVariant descriptionValue(const platform::objectstore::ManagedObject& record, int role) const;
    QString iconName(const platform::objectstore::ManagedObject& record) const;
    QString toolTip(const platform::objectstore::ManagedObject& record) const;

    ArrayController& controller_;
};

}  // namespace cinebrook
