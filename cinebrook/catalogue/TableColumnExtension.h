#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QHeaderView;

namespace cinebrook {

// Column visibility of a table, tied to the stored column state and to the header menu.
// A column is a header section known by its identifier (header data under
// userDefaultsExtension_::columnIdentifierRole); a hidden section keeps its place, so a
// column shown again comes back where it was. Main thread only.
namespace tableColumnExtension_ {

// The menu entry's data is "identifier,flag": a flag whose integer value is not 0 hides
// that column, 0 shows it.
void setColumnState(QHeaderView& header, const QAction& sender);

// Visibility at set-up: when the stored column state under the key names columns of the
// table, exactly those are shown; otherwise every column but the default-hidden ones.
void showTableColumns(QHeaderView& header, const QStringList& defaultHideCols, const QString& key);

// false for an identifier the table lacks.
bool isShowColumnState(const QHeaderView& header, const QString& identifier);

}  // namespace tableColumnExtension_
}  // namespace cinebrook
