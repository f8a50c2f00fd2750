#pragma once

#include <QString>

namespace cinebrook {

class TBArrayController;

// Issues the identifiers of library items ("optUniqueNoForFlist") or playlist nodes
// ("optUniqueNoForPlist"). The counter in the preferences holds the last number issued;
// numbering goes on above the larger of the counter and the highest identifier stored in
// the catalogue, so a number is never issued twice.
class ItemIdentifierCounter {
public:
    static ItemIdentifierCounter forLibraryItems(const TBArrayController& records);
    static ItemIdentifierCounter forPlaylistNodes(const TBArrayController& records);

    ItemIdentifierCounter(const TBArrayController& records, const QString& entityName, QString counterKey);

    // The next identifier, eight digits: the counter plus one.
    QString issue();
    qint64 counter() const { return counter_; }
    // Writes the counter (items: once after an import; nodes: after each creation).
    void store() const;

private:
    QString counterKey_;
    qint64 counter_ = 0;
};

}  // namespace cinebrook
