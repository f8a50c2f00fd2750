#include "ItemIdentifierCounter.h"

#include "ItemIdentifier.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "UserDefaultsExtension.h"

#include <algorithm>

namespace cinebrook {

ItemIdentifierCounter ItemIdentifierCounter::forLibraryItems(const TBArrayController& records) {
    return ItemIdentifierCounter(records, recordKeys::filelist, QStringLiteral("optUniqueNoForFlist"));
}

ItemIdentifierCounter ItemIdentifierCounter::forPlaylistNodes(const TBArrayController& records) {
    return ItemIdentifierCounter(records, recordKeys::playlist, QStringLiteral("optUniqueNoForPlist"));
}

ItemIdentifierCounter::ItemIdentifierCounter(const TBArrayController& records, const QString& entityName, QString counterKey)
    : counterKey_(std::move(counterKey)), counter_(userDefaultsExtension_::defaultIntValue(counterKey_)) {
    // Preferences older than the store (restored from a backup, or kept when the store was
    // set aside) must not hand out identifiers that stored records already have.
    counter_ = std::max(counter_, records.getMaxIntValueFromEntityWithColumn(entityName, recordKeys::uniqueId));
}

QString ItemIdentifierCounter::issue() { return formatItemIdentifier(++counter_); }

void ItemIdentifierCounter::store() const {
    userDefaultsExtension_::setDefaultIntValue(static_cast<int>(counter_), counterKey_);
}

}  // namespace cinebrook
