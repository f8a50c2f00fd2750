#pragma once

#include "ManagedObject.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace cinebrook {

// What the information panel shows of several items, gathered in one pass over them: the
// distinct folders of their paths, the distinct label numbers (a missing label counts as 0),
// the first label above 0, and the titles of the first few, each followed by a line break.
struct ItemInfoCollection {
    static constexpr int maxListedTitles = 50;

    QSet<QString> folders;
    QSet<int> labelNumbers;
    std::optional<int> firstLabelAboveZero;
    QString titles;

    static ItemInfoCollection collect(const std::vector<platform::objectstore::ObjectRef>& items);
    // The path without its last component: "/" for a file at the root, "" without a "/".
    static QString folderOfPath(const QString& path);
    static QString lastComponentOfPath(const QString& path);
};

}  // namespace cinebrook
