/*
 * Loads one translation table from JSON and answers lookups with a fallback text. The preferred
 * languages are expanded into table file names, and the first table that opens and parses as a
 * JSON object is the only one used.
 */
#include "Localization.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace forgekit {

namespace {

// "de-DE" gives "de_DE" and then "de"; a language without an underscore adds only itself, and
// later duplicates are dropped, keeping the first position.
QStringList tableNames(const QStringList& languages) {
    QStringList names;
    for (QString language : languages) {
        language.replace(u'-', u'_');
        names << language;
        const qsizetype separator = language.indexOf(u'_');
        if (separator > 0) names << language.left(separator);
    }
    names.removeDuplicates();
    return names;
}

std::optional<QJsonObject> readTable(const FolderItem& file) {
    QFile table(QString::fromStdString(file.path().string()));
    if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(table.readAll());
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

}  // namespace

void Localization::load(const FolderItem& resourcesFolder, const QStringList& languages) {
    // Cleared first so that a reload which finds no table leaves every text at its default.
    texts_.clear();
    const FolderItem translations = resourcesFolder.child("translations");
    for (const QString& name : tableNames(languages)) {
        const auto table = readTable(translations.child(name + ".json"));
        if (!table) continue;
        for (auto entry = table->begin(); entry != table->end(); ++entry)
            if (entry.value().isString()) texts_.insert(entry.key(), entry.value().toString());
        // Stops at the first usable table; later languages never fill in its missing keys.
        return;
    }
}

QString Localization::text(const QString& key, const QString& defaultText) const {
    return texts_.value(key, defaultText);
}

}  // namespace forgekit
