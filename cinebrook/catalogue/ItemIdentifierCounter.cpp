/*
 * Issues sequential item identifiers for library items or playlist nodes, continuing from a
 * counter saved in user defaults. When the saved value is not positive, it starts from the largest
 * uniqueId already stored for the entity. store() writes the counter back so that a later counter
 * continues past the issued numbers.
 */
#include "ItemIdentifierCounter.h"

#include "ItemIdentifier.h"
#include "TBArrayController.h"
#include "UserDefaultsExtension.h"

namespace cinebrook {

ItemIdentifierCounter ItemIdentifierCounter::forLibraryItems(const TBArrayController& records) {
    return ItemIdentifierCounter(records, QStringLiteral("filelist"), QStringLiteral("optUniqueNoForFlist"));
}

ItemIdentifierCounter ItemIdentifierCounter::forPlaylistNodes(const TBArrayController& records) {
    return ItemIdentifierCounter(records, QStringLiteral("playlist"), QStringLiteral("optUniqueNoForPlist"));
}

ItemIdentifierCounter::ItemIdentifierCounter(const TBArrayController& records, const QString& entityName, QString counterKey)
    : counterKey_(std::move(counterKey)), counter_(userDefaultsExtension_::defaultIntValue(counterKey_)) {
    if (counter_ < 1) counter_ = records.getMaxIntValueFromEntityWithColumn(entityName, QStringLiteral("uniqueId"));
}

// Pre-increments, so a counter at 41 issues the identifier formatted from 42.
QString ItemIdentifierCounter::issue() { return formatItemIdentifier(++counter_); }

void ItemIdentifierCounter::store() const {
    userDefaultsExtension_::setDefaultIntValue(static_cast<int>(counter_), counterKey_);
}

}  // namespace cinebrook
