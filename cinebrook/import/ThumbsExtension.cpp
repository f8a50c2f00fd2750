/*
 * Maps item identifiers to PNG paths under the store's "thumbs" folder, and builds creation,
 * reading and removal on those paths and on the shared folder helpers. Writers check the folder
 * first when asked, then shrink the image into the box and save it.
 */
#include "ThumbsExtension.h"

#include "ImageAttributeExtension.h"
#include "ItemIdentifier.h"
#include "ManagedObject.h"
#include "PictureFolderSupport.h"
#include "RecordKeys.h"
#include "UserDefaultsExtension.h"

namespace cinebrook::thumbsExtension_ {

namespace support = pictureFolderSupport;

QString getThumbsFolderPath() {
    const QString storeFolder = userDefaultsExtension_::getAppSupportFolderPath();
    if (storeFolder.isEmpty()) return {};
    return QStringLiteral("%1/%2").arg(storeFolder, QStringLiteral("thumbs"));
}

QString getThumbsImagePath(const QString& uniqueId) {
    // An identifier that yields no file name gives the empty path, so each caller stops on "".
    const QString fileName = itemIdentifierForFileName(uniqueId);
    const QString folder = getThumbsFolderPath();
    if (fileName.isEmpty() || folder.isEmpty()) return {};
    return QStringLiteral("%1/%2.png").arg(folder, fileName);
}

QIcon getThumbsImage(const QString& thumbsPath, bool isSound) {
    return QIcon(support::imageFileOrPlaceholder(thumbsPath, isSound));
}

bool isSoundRecord(const platform::objectstore::ManagedObject& record) {
    // At least one second of play time without a picture marks a sound item.
    return record.integerValue(recordKeys::playTime) >= 1 && !record.boolValue(recordKeys::hasImage);
}

bool checkAndCreateThumbsFolder(AlertPresenter* alerts) {
    // The store folder is checked first, so "thumbs" is never made where its parent is missing.
    if (!support::storeFolderIsUsable(alerts)) return false;
    const QString thumbsFolder = getThumbsFolderPath();
    if (!support::ensureFolder(thumbsFolder)) {
        support::alert(alerts, QStringLiteral("Thumbs folder is not available."), support::pleaseCheck(thumbsFolder));
        return false;
    }
    return true;
}

bool createThumbsImage(const QImage& image, const QString& uniqueId, bool isCheckFolder, AlertPresenter* alerts) {
    // The checks run in this order, so a null image alerts before the identifier is looked at.
    if (image.isNull()) {
        support::alert(alerts, QStringLiteral("Image is null."));
        return false;
    }
    if (uniqueId.isEmpty()) {
        support::alert(alerts, QStringLiteral("UniqueId is null."));
        return false;
    }
    if (isCheckFolder && !checkAndCreateThumbsFolder(alerts)) return false;
    const QString path = getThumbsImagePath(uniqueId);
    if (path.isEmpty()) return false;
    // The box is read from the preferences at call time.
    return writeThumbsImageFile(image, path, userDefaultsExtension_::defaultThumbsSize());
}

bool writeThumbsImageFile(const QImage& image, const QString& thumbsPath, QSize box) {
    if (image.isNull()) return false;
    return imageAttributeExtension_::saveImageAsPng(support::shrunkToFit(image, box), thumbsPath, true);
}

bool removeThumbsImage(const QString& uniqueId) {
    const QString path = getThumbsImagePath(uniqueId);
    // A path that cannot be formed answers false rather than claiming that nothing is left.
    if (path.isEmpty()) return false;
    return support::removeFileUnlessFolder(path);
}

void removeUnfinishedThumbnails() {
    const QString folder = getThumbsFolderPath();
    if (!folder.isEmpty()) pictureFolderSupport::removeUnfinishedPictures(folder);
}

}  // namespace cinebrook::thumbsExtension_
