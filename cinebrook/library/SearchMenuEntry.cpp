/*
 * Builds the search menu's entries once and turns a chosen position into the list of record
 * attributes to search.
 */
#include "SearchMenuEntry.h"

#include "RecordKeys.h"

namespace cinebrook {

const std::vector<SearchMenuEntry>& searchMenuEntries() {
    // Built on the first call and kept for the rest of the program's run.
    static const std::vector<SearchMenuEntry> entries{
        {QStringLiteral("All"), QString()},
        {QStringLiteral("Title"), recordKeys::title},
        {QStringLiteral("Path"), recordKeys::filePath},
        {QStringLiteral("Type"), recordKeys::fileTypeName},
    };
    return entries;
}

QStringList searchedAttributes(int position) {
    const std::vector<SearchMenuEntry>& entries = searchMenuEntries();
    const bool inMenu = position >= 0 && static_cast<std::size_t>(position) < entries.size();
    // Position 2 gives just "filePath". Position 0, or one such as -1 or 7, falls through to all
    // three attributes: title, filePath and fileTypeName.
    if (inMenu && !entries[static_cast<std::size_t>(position)].attribute.isEmpty())
        return {entries[static_cast<std::size_t>(position)].attribute};
    QStringList all;
    for (const SearchMenuEntry& entry : entries)
        if (!entry.attribute.isEmpty()) all.append(entry.attribute);
    return all;
}

}  // namespace cinebrook
