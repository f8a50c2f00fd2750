#pragma once

#include <Qt>

namespace cinebrook {

// What the library's cells read from their model, one role per value. The title is the
// display role, so editing in place and keyboard search work on it unchanged.
namespace itemRoles {

constexpr int titleRole = Qt::DisplayRole;          // QString: the title, drawn as plain text
// QString: the description cell's three lines, title, time line and size line, joined by tabs.
constexpr int descriptionRole = Qt::DisplayRole;
constexpr int iconRole = Qt::DecorationRole;        // QIcon: a playlist node's icon
constexpr int labelColorNoRole = Qt::UserRole + 100;  // int 0..7: label colour number, 0 = none
constexpr int thumbsPathRole = Qt::UserRole + 103;    // QString: thumbnail file path; absent = no picture
constexpr int fileMissingRole = Qt::UserRole + 104;   // bool: true when the item's file is missing

}  // namespace itemRoles
}  // namespace cinebrook
