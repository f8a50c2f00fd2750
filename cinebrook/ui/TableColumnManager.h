#pragma once

#include "ColumnHolder.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QHeaderView;

namespace cinebrook {

// Hides and shows a table's columns by identifier (header data under
// userDefaultsExtension_::columnIdentifierRole). Every section the header has when the
// manager is made gets a holder with its visual position then as home position; a column
// shown again returns to its home position. Main thread only.
class TableColumnManager {
public:
    explicit TableColumnManager(QHeaderView& header);
    TableColumnManager(const TableColumnManager&) = delete;
    TableColumnManager& operator=(const TableColumnManager&) = delete;

    QHeaderView& header() const { return header_; }

    // Nothing for an identifier without holder or a column already shown.
    void showColumn(const QString& identifier);
    // Nothing for an identifier without holder or a column already hidden.
    void hideColumn(const QString& identifier);
    // false for an identifier without holder.
    bool isShowColumn(const QString& identifier) const;
    // The shown columns take their current positions as their home positions.
    void sortTableColumns();

    // The identifiers of the shown columns, left to right.
    QStringList shownIdentifiers() const;

private:
    QString identifierOf(int logical) const;

    QHeaderView& header_;
    QHash<QString, ColumnHolder> columnHolders_;
};

}  // namespace cinebrook
