/*
 * Helpers that connect header-menu actions and stored column preferences to a TableColumnManager.
 * At set-up, the stored array of column dictionaries is read, and only the identifiers that match
 * currently shown columns are kept. Each such column is then shown or hidden. Menu actions parse
 * their data string and pass the result to the manager.
 */
#include "TableColumnExtension.h"

#include "TableColumnManager.h"
#include "UserDefaultsExtension.h"

#include <QAction>
#include <QSet>

namespace cinebrook::tableColumnExtension_ {

namespace {

// The identifiers of the stored column state that name columns now in the table.
QSet<QString> storedIdentifiers(const QStringList& tableColumns, const QString& key) {
    QSet<QString> identifiers;
    const std::optional<platform::plist::Array> stored = userDefaultsExtension_::defaultArrayValue(key);
    if (!stored) return identifiers;
    for (const platform::plist::Value& column : *stored) {
        const platform::plist::Value* identifier = column.find("identifier");
        if (!identifier || !identifier->asString()) continue;
        const QString text = QString::fromStdString(*identifier->asString());
        if (tableColumns.contains(text)) identifiers.insert(text);
    }
    return identifiers;
}

}  // namespace

void setColumnState(TableColumnManager& manager, const QAction& sender) {
    const QStringList parts = sender.data().toString().split(QLatin1Char(','));
    // For example, data "title, 1" hides column title and "title,0" shows it; a missing flag reads
    // as 0, which shows.
    const bool hide = parts.value(1).trimmed().toInt() != 0;
    if (hide) manager.hideColumn(parts.value(0));
    else manager.showColumn(parts.value(0));
}

void showTableColumns(TableColumnManager& manager, const QStringList& defaultHideCols, const QString& key) {
    // Only columns already shown are considered, so a column hidden before this call stays hidden
    // whatever the stored state says.
    const QStringList tableColumns = manager.shownIdentifiers();
    const QSet<QString> stored = storedIdentifiers(tableColumns, key);
    for (const QString& identifier : tableColumns) {
        const bool shown = stored.isEmpty() ? !defaultHideCols.contains(identifier) : stored.contains(identifier);
        if (shown) manager.showColumn(identifier);
        else manager.hideColumn(identifier);
    }
}

bool isShowColumnState(const TableColumnManager& manager, const QString& identifier) {
    return manager.isShowColumn(identifier);
}

}  // namespace cinebrook::tableColumnExtension_
