#pragma once

#include "Value.h"

#include <QString>

#include <optional>

namespace cinebrook {

// Existence and kind checks, aliases (symbolic links here), folder creation and the
// attributes of a file. Absence is reported as a code, never thrown. The file system is the
// only state touched, so the import's workers use these too.
namespace fileAttributeExtension_ {

// Links followed in a chain before resolving gives up, so a loop of links ends.
constexpr int symbolicLinkHopLimit = 32;

// Links followed: 0 nothing there (a dangling link or a loop included), 1 a file (anything
// but a directory), 2 a directory.
int checkFileExist(const QString& path);
// 0 nothing there; 2 the kind differs from "file" or "folder"; 1 otherwise (also for any
// other wanted text).
int checkFileIsCollect(const QString& path, const QString& fileType);
// 0 a directory is there or was made; 1 something else stands there; 2 making it failed.
int checkAndCreateFolder(const QString& path);
// false for ""; else makes the one folder (not its parents) with createfileAttbDict.
bool createNewDirectory(const QString& path);
// What a new folder is given: "fileModificationDate" (now), "fileOwnerAccountName"
// ("owner") and "fileGroupOwnerAccountName" ("group"). Only the date takes effect: no
// account of an ordinary system has those names, so the owner and group of a new folder
// are never changed and stay the creating user's.
platform::plist::Dictionary createfileAttbDict();

// Nothing when the path names nothing or the chain of links is dangling or longer than
// symbolicLinkHopLimit; the path itself when it is no link; else the final target of the
// chain, as a clean absolute path.
std::optional<QString> resolveAliasFileWithPath(const QString& path);
// The text without the suffix and isDel true when it ends with it, else the text as given
// and isDel false (always for the suffix "").
QString deleteLastString(const QString& text, const QString& delStr, bool& isDel);
// The kind of a file as a user reads it ("Matroska video"), from the shared MIME database by
// the name and content of the file that the links lead to; "" for anything but a file and for
// a file of no known kind.
QString getFileTypeName(const QString& path);
// Links followed. {"fileExist": false} alone when nothing is there; else "fileExist",
// "fileName", "fileType" ("file", "folder" or ""), "fileTypeName", "fileSize" (a file's size
// taken as a 32-bit signed number; for a folder the sum of that over the regular files
// inside it at any depth, links inside not followed) and "fileDate" (the modification date).
platform::plist::Dictionary getFileAttribute(const QString& path);

}  // namespace fileAttributeExtension_
}  // namespace cinebrook
