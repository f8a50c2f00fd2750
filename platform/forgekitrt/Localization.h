#pragma once

#include "FolderItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace forgekit {

// The program's translated texts: one table of key to text, read from the resources folder's
// "translations" folder as a JSON object ("<language>.json", e.g. "de_DE.json" or "de.json").
class Localization {
public:
    // Takes the first table found for the languages in order of preference ("de-DE" tries
    // "de_DE.json", then "de.json"). No table, or one that is no JSON object, leaves every
    // text at its default.
    void load(const FolderItem& resourcesFolder, const QStringList& languages);

    // The translation of `key`, or `defaultText` when the table has none.
    QString text(const QString& key, const QString& defaultText) const;

private:
    QHash<QString, QString> texts_;
};

}  // namespace forgekit
