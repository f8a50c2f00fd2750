/*
 * Text helpers that count positions and fields from 1.
 */
#include "TextFunctions.h"

#include <QStringList>

#include <algorithm>

namespace forgekit {

QString nthFieldB(const QString& text, const QString& separator, int fieldNumber) {
    // A field number of 0 or below gives an empty text.
    if (fieldNumber < 1) return {};
    if (separator.isEmpty()) return fieldNumber == 1 ? text : QString();
    // Empty fields are kept: "a,,b" cut at "," has "" as field 2 and "b" as field 3.
    const QStringList fields = text.split(separator);
    return fieldNumber <= fields.size() ? fields[fieldNumber - 1] : QString();
}

QString endOfLine() { return QStringLiteral("\n"); }

int inStr(int start, const QString& source, const QString& find) {
    if (find.isEmpty()) return 0;
    // Start 3 searches from index 2, and a start of 0 or below searches from index 0; inStr(1,
    // "abcabc", "c") returns 3.
    const qsizetype from = std::max(start, 1) - 1;
    const qsizetype found = source.indexOf(find, from, Qt::CaseSensitive);
    return found < 0 ? 0 : static_cast<int>(found + 1);
}

}  // namespace forgekit
