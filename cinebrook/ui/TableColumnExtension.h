#pragma once

#include <QString>
#include <QStringList>

class QAction;

namespace cinebrook {

class TableColumnManager;

// Column visibility of a table, tied to the stored column state and to the header menu.
// Columns are hidden and shown only through the table's column manager, so a column shown
// again comes back at its home position. Main thread only.
namespace tableColumnExtension_ {

// The menu entry's data is "identifier,flag": a flag whose integer value is not 0 hides
// that column, 0 shows it.
void setColumnState(TableColumnManager& manager, const QAction& sender);

// Visibility at set-up: when the stored column state under the key names columns of the
// table, exactly those are shown; otherwise every column but the default-hidden ones.
void showTableColumns(TableColumnManager& manager, const QStringList& defaultHideCols, const QString& key);

// false for an identifier the manager does not know.
bool isShowColumnState(const TableColumnManager& manager, const QString& identifier);

}  // namespace tableColumnExtension_
}  // namespace cinebrook
