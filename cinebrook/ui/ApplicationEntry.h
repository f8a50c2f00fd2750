#pragma once

#include <QIcon>
#include <QString>

namespace cinebrook {

// What the open-with list shows of an application: a desktop entry (".desktop") gives its
// localised Name and its Icon (a theme name or a path); any other file (an executable) its
// file name and the file's type icon. Nothing is run.
namespace applicationEntry_ {

QString displayName(const QString& applicationPath);
// At 16 x 16; the null icon for an empty path.
QIcon icon(const QString& applicationPath);

}  // namespace applicationEntry_

}  // namespace cinebrook
