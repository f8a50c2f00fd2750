#pragma once

#include <QString>

namespace platform::objectstore {
class ManagedObject;
}

namespace cinebrook {

// The details of a library item shown when the pointer rests on it in the table or the grid:
// five lines of title, time, picture size, file size and path, "-" for what is unknown.
namespace itemToolTip {

QString toolTipText(const platform::objectstore::ManagedObject& record);
// The text as a tool tip that shows every character as written: Qt would take text that looks
// like markup for markup.
QString literalToolTip(const QString& text);

// The pieces, as the cells show them too: "-" for 0 and below.
QString timeText(qint64 seconds);
QString sizeText(qint64 bytes);

}  // namespace itemToolTip
}  // namespace cinebrook
