/*
 * Collects helpers on Qt file info and std::filesystem that the picture stores build on:
 * placeholder choice, folder checks with an optional alert, fitting an image into a box, and
 * removals. Each removal looks at what stands at a path before deleting anything, and reports
 * through its result instead of throwing.
 */
#include "PictureFolderSupport.h"

#include "DialogExtension.h"
#include "FileAttributeExtension.h"
#include "ImageAttributeExtension.h"
#include "UserDefaultsExtension.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace cinebrook::pictureFolderSupport {

namespace {

namespace fs = std::filesystem;

fs::path fileSystemPath(const QString& path) { return fs::path(path.toStdString()); }

// Something stands at the path, a dangling link included.
bool somethingAt(const fs::path& path) {
    // symlink_status does not follow the link, so a link whose target is gone still counts. An
    // error makes this answer false.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool folderAt(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

QString imageFileOrPlaceholder(const QString& path, bool isSound) {
    // QFileInfo::isFile is true only for a regular file, so an empty path, a folder or a missing
    // file gives the placeholder.
    if (!path.isEmpty() && QFileInfo(path).isFile()) return path;
    return isSound ? QStringLiteral(":/images/image_sound.png") : QStringLiteral(":/images/image_noimage.png");
}

bool isExistingFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool storeFolderIsUsable(AlertPresenter* alerts) {
    const QString storeFolder = userDefaultsExtension_::getAppSupportFolderPath();
    if (isExistingFolder(storeFolder)) return true;
    alert(alerts, QStringLiteral("Application support folder is not available."), pleaseCheck(storeFolder));
    return false;
}

bool ensureFolder(const QString& path) {
    // Success counts only when checkAndCreateFolder answers 0.
    return !path.isEmpty() && fileAttributeExtension_::checkAndCreateFolder(path) == 0;
}

void alert(AlertPresenter* alerts, const QString& message, const QString& informativeText) {
    if (!alerts) return;
    dialogExtension_::displayMessage(*alerts, nullptr, QStringLiteral("alert"), message, informativeText,
                                     QStringLiteral("Cancel"));
}

QString pleaseCheck(const QString& path) { return QStringLiteral("Please check \"%1\"").arg(path); }

QImage shrunkToFit(const QImage& image, QSizeF box) {
    if (image.width() <= box.width() && image.height() <= box.height()) return image;
    const QSizeF fitted = imageAttributeExtension_::setScaledImageSize(image.size(), box);
    // The floor of 1 keeps a very thin fitted size, such as 0.4 pixels, from giving an empty
    // image. The size is used exactly as fitted, so scaled does not keep the aspect again.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(fitted.width()))),
                       std::max(1, static_cast<int>(std::lround(fitted.height()))));
    return image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool removeFileUnlessFolder(const QString& path) {
    if (path.isEmpty()) return false;
    const fs::path target = fileSystemPath(path);
    // Nothing there already counts as removed.
    if (!somethingAt(target)) return true;
    if (folderAt(target)) return false;
    std::error_code error;
    // fs::remove deletes a link itself, not its target, and answers whether something went.
    return fs::remove(target, error);
}

bool removeFolderTree(const QString& path) {
    if (path.isEmpty()) return false;
    const fs::path target = fileSystemPath(path);
    if (!somethingAt(target)) return true;
    if (!folderAt(target)) return false;
    std::error_code error;
    fs::remove_all(target, error);
    // remove_all reports through the error code, so success means no error rather than a count.
    return !error;
}

void removeUnfinishedPictures(const QString& folder) {
    // Matches hidden names such as ".42.png.a1B2c3". QDir::Hidden is needed to list them at all.
    static const QRegularExpression unfinished(QStringLiteral("^\\.[0-9]+\\.png\\.[A-Za-z0-9]{6}$"));
    const QDir directory(folder);
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (unfinished.match(name).hasMatch()) QFile::remove(directory.filePath(name));
}

}  // namespace cinebrook::pictureFolderSupport
