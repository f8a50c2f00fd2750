/*
 * Appends the URI list of each ShowItems call to shownItems and ignores the startup id.
 */
#include "StubFileManager.h"

namespace cinebrook::testing {

void StubFileManager::ShowItems(const QStringList& uris, const QString& /*startupId*/) { shownItems.append(uris); }

}  // namespace cinebrook::testing
