/*
 * Gathers in one pass over items what the panel shows for a multiple selection: distinct folders,
 * distinct label numbers, the first positive label and a block of titles. The two path helpers
 * split at the last "/".
 */
#include "ItemInfoCollection.h"

#include "RecordKeys.h"

namespace cinebrook {

using platform::objectstore::ObjectRef;

ItemInfoCollection ItemInfoCollection::collect(const std::vector<ObjectRef>& items) {
    ItemInfoCollection collection;
    // Counts items, not titles: an item without a title still uses one of the 50 places.
    int listed = 0;
    for (const ObjectRef& item : items) {
        const QString folder = folderOfPath(item->stringValue(recordKeys::filePath));
        if (!folder.isEmpty()) collection.folders.insert(folder);
        const int label = static_cast<int>(item->integerValue(recordKeys::labelColorNo));
        collection.labelNumbers.insert(label);
        // The first positive label in item order stays; later ones do not replace it.
        if (label > 0 && !collection.firstLabelAboveZero) collection.firstLabelAboveZero = label;
        if (listed < maxListedTitles) {
            ++listed;
            const QVariant title = item->value(recordKeys::title);
            if (!title.isNull()) collection.titles += title.toString() + QLatin1Char('\n');
        }
    }
    return collection;
}

QString ItemInfoCollection::folderOfPath(const QString& path) {
    // Examples: "/a/b.mov" gives "/a", "/b.mov" gives "/", "b.mov" gives "".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {};
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString ItemInfoCollection::lastComponentOfPath(const QString& path) {
    // Without a "/" the index is -1 and the whole path comes back; a path ending in "/" gives "".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace cinebrook
