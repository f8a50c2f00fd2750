/*
 * Answers questions about paths with std::filesystem and Qt. followedType classifies a path with
 * links followed, and the existence checks, the attribute dictionary and the alias resolver build
 * on it. File system errors are taken through error codes and turned into "nothing there", 0 or
 * nullopt instead of exceptions. The size helpers reduce each file's size to a 32-bit signed
 * number, so a folder's total is a sum of those reduced sizes.
 */
#include "FileAttributeExtension.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace cinebrook::fileAttributeExtension_ {

namespace fs = std::filesystem;
using platform::plist::Dictionary;

namespace {

fs::path pathOf(const QString& path) { return fs::path(path.toStdString()); }

// The kind behind the path with links followed; not_found for a dangling link or a loop.
fs::file_type followedType(const QString& path) {
    if (path.isEmpty()) return fs::file_type::not_found;
    std::error_code error;
    // fs::status follows links, so a dangling link or a loop of links reports an error here, which
    // is mapped to not_found.
    const fs::file_status status = fs::status(pathOf(path), error);
    if (error) return fs::file_type::not_found;
    return status.type();
}

// Links not followed: a dangling link is something.
bool somethingIsAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// Keeps the low 32 bits and reads them as signed: 3,000,000,000 bytes become -1,294,967,296, and
// 5,000,000,000 bytes become 705,032,704.
std::int32_t sizeAsStored(std::uintmax_t bytes) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes)); }

std::int64_t folderContentSize(const fs::path& folder) {
    std::int64_t total = 0;
    std::error_code error;
    // skip_permission_denied lets the walk pass unreadable subfolders; any other error stops it
    // with the total reached so far.
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        std::error_code entryError;
        // is_regular_file follows links, so the is_symlink test keeps linked files out; an entry
        // that fails either test is passed over.
        if (!entries->is_regular_file(entryError) || entries->is_symlink(entryError)) continue;
        const std::uintmax_t bytes = entries->file_size(entryError);
        if (!entryError) total += sizeAsStored(bytes);
    }
    return total;
}

platform::plist::Date modificationDate(const QString& path) {
    const QDateTime modified = QFileInfo(path).lastModified();
    // Seconds since 1970 as a double, with the milliseconds kept in the fraction.
    return platform::plist::Date{static_cast<double>(modified.toMSecsSinceEpoch()) / 1000.0};
}

QString typeText(fs::file_type type) {
    if (type == fs::file_type::regular) return QStringLiteral("file");
    if (type == fs::file_type::directory) return QStringLiteral("folder");
    return QString();
}

std::int64_t sizeOf(const QString& path, fs::file_type type) {
    std::error_code error;
    if (type == fs::file_type::regular) {
        const std::uintmax_t bytes = fs::file_size(pathOf(path), error);
        return error ? 0 : sizeAsStored(bytes);
    }
    if (type == fs::file_type::directory) return folderContentSize(pathOf(path));
    return 0;
}

}  // namespace

int checkFileExist(const QString& path) {
    const fs::file_type type = followedType(path);
    // none and unknown count as absent; sockets, pipes and devices count as files (1).
    if (type == fs::file_type::not_found || type == fs::file_type::none || type == fs::file_type::unknown) return 0;
    return type == fs::file_type::directory ? 2 : 1;
}

int checkFileIsCollect(const QString& path, const QString& fileType) {
    const int found = checkFileExist(path);
    if (found == 0) return 0;
    // Example: a directory checked against "file" gives 2, a regular file checked against "folder"
    // gives 2, and a match gives 1.
    if (fileType == u"file" && found == 2) return 2;
    if (fileType == u"folder" && found != 2) return 2;
    return 1;
}

bool createNewDirectory(const QString& path) {
    if (path.isEmpty()) return false;
    std::error_code error;
    // A new folder is stamped with the current moment by the system itself, which is the
    // modification date of createfileAttbDict; its owner and group are left alone.
    return fs::create_directory(pathOf(path), error) && !error;
}

int checkAndCreateFolder(const QString& path) {
    const int found = checkFileExist(path);
    // An existing directory answers 0 before any attempt to create one, so it is not an error.
    if (found == 2) return 0;
    if (found == 1) return 1;
    // A failed creation, a missing parent included, answers 2.
    return createNewDirectory(path) ? 0 : 2;
}

Dictionary createfileAttbDict() {
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return Dictionary{{"fileModificationDate", platform::plist::Date{now}},
                      {"fileOwnerAccountName", "owner"},
                      {"fileGroupOwnerAccountName", "group"}};
}

std::optional<QString> resolveAliasFileWithPath(const QString& path) {
    if (path.isEmpty() || !somethingIsAt(pathOf(path))) return std::nullopt;
    // The path is made absolute first, so a relative link target is resolved against the folder
    // that holds the link.
    fs::path current = pathOf(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops <= symbolicLinkHopLimit; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(current, error)) {
            // A path that is no link is answered exactly as given, neither made absolute nor
            // cleaned.
            if (hops == 0) return path;
            return QDir::cleanPath(QString::fromStdString(current.string()));
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) return std::nullopt;
        // Example: the link /m/a pointing to ../b/c becomes /m/../b/c, which normalizes to /b/c.
        current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
        if (!somethingIsAt(current)) return std::nullopt;
    }
    // Reached when 33 links follow one another, so a chain of 32 links still resolves.
    return std::nullopt;
}

QString deleteLastString(const QString& text, const QString& delStr, bool& isDel) {
    isDel = !delStr.isEmpty() && text.endsWith(delStr);
    return isDel ? text.left(text.size() - delStr.size()) : text;
}

QString getFileTypeName(const QString& path) {
    if (followedType(path) != fs::file_type::regular) return QString();
    // value_or falls back to the given path if resolving fails between the type check and this
    // call.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(resolveAliasFileWithPath(path).value_or(path));
    // isDefault marks the fallback type application/octet-stream, which has no useful name, so the
    // answer is empty.
    return type.isDefault() ? QString() : type.comment();
}

Dictionary getFileAttribute(const QString& path) {
    // A dangling link or a missing path gives a dictionary with this one key.
    if (checkFileExist(path) == 0) return Dictionary{{"fileExist", false}};
    const fs::file_type type = followedType(path);
    return Dictionary{{"fileExist", true},
                      {"fileName", QFileInfo(QDir::cleanPath(path)).fileName().toStdString()},
                      {"fileType", typeText(type).toStdString()},
                      {"fileTypeName", getFileTypeName(path).toStdString()},
                      {"fileSize", static_cast<long long>(sizeOf(path, type))},
                      {"fileDate", modificationDate(path)}};
}

}  // namespace cinebrook::fileAttributeExtension_
