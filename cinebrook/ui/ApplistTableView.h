#pragma once

#include "ArrayController.h"

#include <QTableView>

class QMimeData;

namespace cinebrook {

class ApplistTableModel;
class ViewApplist;

// The open-with list of the preferences window: icon and editable name of each entry, sorted
// by "index", its selection that of the controller. Entries are reordered by dragging them
// between rows of this same table ("ApplistPboardType": the dragged records' URIs joined by
// ","); drops from anywhere else, and drops onto a row, are refused. While a drop would be
// taken, a line across the list shows where the rows go.
class ApplistTableView : public QTableView {
    Q_OBJECT

public:
    static const QString pboardType;

    ApplistTableView(ViewApplist& viewApplist, ArrayController& applistArrayController, QWidget* parent = nullptr);

    // The drag payload of those rows; none without rows.
    QMimeData* writeRows(const QList<int>& rows) const;
    // Whether a drop of `data` from `source` at `row` would move entries: only from this
    // table, with the payload, between rows (onRow false).
    bool validateDrop(const QMimeData* data, const QObject* source, bool onRow) const;
    // Checks as validateDrop, then renumbers; false when refused.
    bool acceptDrop(const QMimeData* data, const QObject* source, int row, bool onRow);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followControllerSelection();
    int dropRow(QDropEvent* event, bool& onRow) const;
    void showDropLine(int row);
    void endDrag();
    int dropLineY() const;

    ViewApplist& viewApplist_;
    ArrayController& applistArrayController_;
    ApplistTableModel* model_;
    int dropLineRow_ = noDropLine;
    static constexpr int noDropLine = -1;
};

}  // namespace cinebrook
