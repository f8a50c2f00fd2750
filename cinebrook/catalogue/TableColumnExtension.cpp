/*
 * Maps a table header's sections to column identifiers and sets their hidden flags from one of
 * three sources: a menu entry's data, the stored column state read through userDefaultsExtension_,
 * or the list of default-hidden columns. Each lookup walks the sections by logical index, so the
 * order in which sections are shown on screen plays no part.
 */
#include "TableColumnExtension.h"

#include "UserDefaultsExtension.h"

#include <QAction>
#include <QHeaderView>
#include <QSet>

namespace cinebrook::tableColumnExtension_ {

namespace {

// Reads the identifier that the model gives the section under the custom role. Callers reach this
// only after the header is known to have a model.
QString identifierOf(const QHeaderView& header, int logical) {
    return header.model()->headerData(logical, header.orientation(), userDefaultsExtension_::columnIdentifierRole).toString();
}

// A linear search in which the first matching section wins; -1 both for an unknown identifier and
// for a header without a model.
int sectionWithIdentifier(const QHeaderView& header, const QString& identifier) {
    if (!header.model()) return -1;
    for (int logical = 0; logical < header.count(); ++logical)
        if (identifierOf(header, logical) == identifier) return logical;
    return -1;
}

// The identifiers of the stored column state that name columns of the table.
QSet<QString> storedIdentifiers(const QHeaderView& header, const QString& key) {
    // Entries without a string "identifier" are passed over, and so are identifiers the table
    // lacks, so a state stored for other columns comes back empty.
    QSet<QString> identifiers;
    const std::optional<platform::plist::Array> stored = userDefaultsExtension_::defaultArrayValue(key);
    if (!stored) return identifiers;
    for (const platform::plist::Value& column : *stored) {
        const platform::plist::Value* identifier = column.find("identifier");
        if (!identifier || !identifier->asString()) continue;
        const QString text = QString::fromStdString(*identifier->asString());
        if (sectionWithIdentifier(header, text) >= 0) identifiers.insert(text);
    }
    return identifiers;
}

void setColumnShown(QHeaderView& header, const QString& identifier, bool shown) {
    const int logical = sectionWithIdentifier(header, identifier);
    if (logical >= 0) header.setSectionHidden(logical, !shown);
}

}  // namespace

void setColumnState(QHeaderView& header, const QAction& sender) {
    // Example: the data "year, 1" splits into "year" and " 1"; the trimmed flag 1 hides the year
    // column. A missing flag reads as 0, which shows the column.
    const QStringList parts = sender.data().toString().split(QLatin1Char(','));
    const bool hide = parts.value(1).trimmed().toInt() != 0;
    setColumnShown(header, parts.value(0), !hide);
}

void showTableColumns(QHeaderView& header, const QStringList& defaultHideCols, const QString& key) {
    if (!header.model()) return;
    const QSet<QString> stored = storedIdentifiers(header, key);
    for (int logical = 0; logical < header.count(); ++logical) {
        const QString identifier = identifierOf(header, logical);
        // An empty set, whether nothing was stored or nothing stored matched, falls back to the
        // default-hidden list.
        const bool shown = stored.isEmpty() ? !defaultHideCols.contains(identifier) : stored.contains(identifier);
        header.setSectionHidden(logical, !shown);
    }
}

bool isShowColumnState(const QHeaderView& header, const QString& identifier) {
    const int logical = sectionWithIdentifier(header, identifier);
    return logical >= 0 && !header.isSectionHidden(logical);
}

}  // namespace cinebrook::tableColumnExtension_
