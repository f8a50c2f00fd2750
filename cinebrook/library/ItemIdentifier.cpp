/*
 * Formats identifiers as eight-digit numbers, 42 giving "00000042", and lets only text made of
 * ASCII digits 0 to 9 through for file names.
 */
#include "ItemIdentifier.h"

#include <algorithm>

namespace cinebrook {

QString formatItemIdentifier(qint64 number) { return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')); }

QString itemIdentifierForFileName(QStringView identifier) {
    bool digitsOnly = !identifier.isEmpty() &&
                      std::all_of(identifier.begin(), identifier.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digitsOnly ? identifier.toString() : QString();
}

}  // namespace cinebrook
