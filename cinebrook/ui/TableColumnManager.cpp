/*
 * At construction, records every header section's logical column, starting visual position and
 * visibility, under the identifier in the model's header data. Sections are then hidden and shown
 * by that identifier. Showing one moves it back to its recorded position, and sortTableColumns
 * resets those positions from the current layout. Without a model, every identifier is empty.
 */
#include "TableColumnManager.h"

#include "Log.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QHeaderView>

#include <algorithm>

namespace cinebrook {

TableColumnManager::TableColumnManager(QHeaderView& header) : header_(header) {
    for (int visual = 0; visual < header_.count(); ++visual) {
        const int logical = header_.logicalIndex(visual);
        const QString identifier = identifierOf(logical);
        // A duplicate identifier is logged, and the later section's holder replaces the earlier
        // one, so only one of them can be hidden or shown by name.
        if (columnHolders_.contains(identifier))
            platform::logMessage("Warning: identifier '%s' already exists.", qPrintable(identifier));
        ColumnHolder holder(visual, logical);
        holder.setIsShow(!header_.isSectionHidden(logical));
        columnHolders_.insert(identifier, holder);
    }
}

QString TableColumnManager::identifierOf(int logical) const {
    if (!header_.model()) return QString();
    return header_.model()
        ->headerData(logical, header_.orientation(), userDefaultsExtension_::columnIdentifierRole)
        .toString();
}

void TableColumnManager::showColumn(const QString& identifier) {
    const auto found = columnHolders_.find(identifier);
    if (found == columnHolders_.end()) return;
    ColumnHolder& holder = found.value();
    if (!header_.isSectionHidden(holder.column())) return;
    header_.showSection(holder.column());
    // A hidden section keeps a visual slot, so the home position is still a place in the row.
    const int target = std::min(holder.order(), header_.count() - 1);
    header_.moveSection(header_.visualIndex(holder.column()), target);
    holder.setIsShow(true);
}

void TableColumnManager::hideColumn(const QString& identifier) {
    const auto found = columnHolders_.find(identifier);
    if (found == columnHolders_.end()) return;
    ColumnHolder& holder = found.value();
    if (header_.isSectionHidden(holder.column())) return;
    header_.hideSection(holder.column());
    holder.setIsShow(false);
}

bool TableColumnManager::isShowColumn(const QString& identifier) const {
    const auto found = columnHolders_.constFind(identifier);
    return found != columnHolders_.constEnd() && found.value().isShow();
}

void TableColumnManager::sortTableColumns() {
    for (ColumnHolder& holder : columnHolders_)
        if (!header_.isSectionHidden(holder.column())) holder.setOrder(header_.visualIndex(holder.column()));
}

QStringList TableColumnManager::shownIdentifiers() const {
    QStringList identifiers;
    for (int visual = 0; visual < header_.count(); ++visual) {
        const int logical = header_.logicalIndex(visual);
        if (!header_.isSectionHidden(logical)) identifiers.append(identifierOf(logical));
    }
    return identifiers;
}

}  // namespace cinebrook
