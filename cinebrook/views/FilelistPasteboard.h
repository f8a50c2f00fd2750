#pragma once

#include "ManagedObject.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

class QMimeData;

namespace cinebrook {

// What a drag of library items carries, shared by the item table and the thumbnail grid: the
// records as "FilelistPboardType" (their URIs joined by ",") and the files that exist as file
// URLs, a picture of the count, and the local files of a drop from elsewhere.
namespace filelistPasteboard {

inline const QString filelistPboardType = QStringLiteral("FilelistPboardType");
inline const QString fileNamesType = QStringLiteral("text/uri-list");

// Null for no records. The file-names type is declared even when no file exists.
QMimeData* mimeDataForItems(const std::vector<platform::objectstore::ObjectRef>& records);
// 65 x 40, transparent: the count on a red label in the top right corner, the video icon behind it.
QImage dragImage(int itemCount);
QStringList droppedFilePaths(const QMimeData* data);

}  // namespace filelistPasteboard
}  // namespace cinebrook
