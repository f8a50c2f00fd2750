#pragma once

#include "ArrayController.h"

#include <QAbstractTableModel>

namespace cinebrook {

// The open-with entries as the table shows them: column 0 ("appIcon") the application's icon
// while its file exists, column 1 the editable "appName". Follows the controller's arranged
// entries.
class ApplistTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { AppIconColumn = 0, AppNameColumn = 1, ColumnCount };

    explicit ApplistTableModel(ArrayController& applistArrayController, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    struct ShownRow {
        platform::objectstore::ObjectRef entry;
        QString name;
        QString path;
    };
    std::vector<ShownRow> shownRows() const;
    void followArrangedObjects();

    ArrayController& applistArrayController_;
    std::vector<ShownRow> shown_;
};

}  // namespace cinebrook
