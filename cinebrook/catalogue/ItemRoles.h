#pragma once

#include <Qt>

namespace cinebrook {

// What the library's cells read from their model, one role per value. The title is the
// display role, so editing in place and keyboard search work on it unchanged.
namespace itemRoles {

constexpr int titleRole = Qt::DisplayRole;          // QString: the title, drawn as plain text
constexpr int iconRole = Qt::DecorationRole;        // QIcon: a playlist node's icon
constexpr int labelColorNoRole = Qt::UserRole + 100;  // int 0..7: label colour number, 0 = none
constexpr int playTimeRole = Qt::UserRole + 101;      // int: play time in seconds; absent = no time line
constexpr int fileSizeRole = Qt::UserRole + 102;      // qint64/double: file size in bytes; absent = no size line
constexpr int thumbsPathRole = Qt::UserRole + 103;    // QString: thumbnail file path; absent = no picture
constexpr int fileMissingRole = Qt::UserRole + 104;   // bool: true when the item's file is missing

}  // namespace itemRoles
}  // namespace cinebrook
