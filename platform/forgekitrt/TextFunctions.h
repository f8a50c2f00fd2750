#pragma once

#include <QString>

namespace forgekit {

// Field `fieldNumber` (counted from 1) of `text` cut at every `separator`; the whole text as
// field 1 when the separator does not occur; empty past the last field.
QString nthFieldB(const QString& text, const QString& separator, int fieldNumber);

// The line end of this system's commands' output.
QString endOfLine();

// Where `find` first occurs in `source` at or after position `start`, counted from 1 (a start
// below 1 searches from the beginning), with regard to case; 0 when it does not occur or is
// empty.
int inStr(int start, const QString& source, const QString& find);

}  // namespace forgekit
