/*
 * Builds the paths of the chapter store from the store folder and the item and chapter
 * identifiers, and creates and removes its folders and pictures through pictureFolderSupport. It
 * also edits the colon-separated chapter set held in an item's record. Every identifier passes
 * through itemIdentifierForFileName before it joins a path, and an empty part makes the whole path
 * empty. The set functions write the record only when the set actually changes.
 */
#include "ChapterExtension.h"

#include "ImageAttributeExtension.h"
#include "ItemIdentifier.h"
#include "ManagedObject.h"
#include "PictureFolderSupport.h"
#include "RecordKeys.h"
#include "UserDefaultsExtension.h"

#include <QDir>
#include <QStringList>

#include <algorithm>

namespace cinebrook::chapterExtension_ {

namespace support = pictureFolderSupport;

namespace {

const QString chapterSetKey = recordKeys::chapterSet;

QStringList chapterSetPieces(const platform::objectstore::ManagedObject& record) {
    const QString chapterSet = record.stringValue(chapterSetKey);
    // An empty set gives no pieces; splitting "" would give one empty piece and count as one
    // chapter.
    return chapterSet.isEmpty() ? QStringList() : chapterSet.split(u':');
}

// The leading decimal number of a piece, as a hand-edited set may hold "12s" or " 7": 0 without one.
int leadingNumber(const QString& piece) {
    const QString trimmed = piece.trimmed();
    qsizetype end = 0;
    // An optional sign is kept: "-5x" gives -5. A sign without digits gives 0, because toInt fails
    // on it.
    if (end < trimmed.size() && (trimmed[end] == u'-' || trimmed[end] == u'+')) ++end;
    while (end < trimmed.size() && trimmed[end] >= u'0' && trimmed[end] <= u'9') ++end;
    // Example: " 12s" trims to "12s", the scan stops after two digits, and left(2) is "12", giving
    // 12; "abc" gives "" and so 0.
    return trimmed.left(end).toInt();
}

}  // namespace

QString getChapterHomePath() {
    const QString storeFolder = userDefaultsExtension_::getAppSupportFolderPath();
    if (storeFolder.isEmpty()) return {};
    // Example: a store folder "/data/Cinebrook" gives "/data/Cinebrook/chapters".
    return QStringLiteral("%1/%2").arg(storeFolder, QStringLiteral("chapters"));
}

QString getChapterFolderPath(const QString& uniqueId) {
    const QString folderName = itemIdentifierForFileName(uniqueId);
    const QString home = getChapterHomePath();
    // Both parts are built before the test, so a damaged identifier and an unset store folder end
    // the same way.
    if (folderName.isEmpty() || home.isEmpty()) return {};
    return QStringLiteral("%1/%2").arg(home, folderName);
}

QString getChapterImagePath(const QString& uniqueId, const QString& chapterId) {
    const QString fileName = itemIdentifierForFileName(chapterId);
    const QString folder = getChapterFolderPath(uniqueId);
    if (fileName.isEmpty() || folder.isEmpty()) return {};
    // Example: item "42" and chapter "15" give "<chapters home>/42/15.png".
    return QStringLiteral("%1/%2.png").arg(folder, fileName);
}

QIcon getChapterImage(const QString& imagePath, bool isSound) {
    return QIcon(support::imageFileOrPlaceholder(imagePath, isSound));
}

bool checkAndCreateChapterFolder(const QString& uniqueId, AlertPresenter* alerts) {
    // The store folder itself is not created here, only the two levels below it.
    if (!support::storeFolderIsUsable(alerts)) return false;
    // The order matters: the chapters folder must exist before the item's folder can be made
    // inside it.
    for (const QString& folder : {getChapterHomePath(), getChapterFolderPath(uniqueId)}) {
        if (!support::ensureFolder(folder)) {
            support::alert(alerts, QStringLiteral("Chapter folder is not available."), support::pleaseCheck(folder));
            return false;
        }
    }
    return true;
}

bool createChapterImage(const QImage& image, const QString& uniqueId, const QString& chapterId, bool isCheckFolder,
                        AlertPresenter* alerts) {
    if (image.isNull()) {
        support::alert(alerts, QStringLiteral("Image is null."));
        return false;
    }
    if (uniqueId.isEmpty()) {
        support::alert(alerts, QStringLiteral("UniqueId is null."));
        return false;
    }
    // With isCheckFolder false the folders are assumed to exist, and no alert is shown for them.
    if (isCheckFolder && !checkAndCreateChapterFolder(uniqueId, alerts)) return false;
    const QString path = getChapterImagePath(uniqueId, chapterId);
    // A damaged chapter identifier ends the call here, with no alert.
    if (path.isEmpty()) return false;
    const QImage fitted = support::shrunkToFit(image, userDefaultsExtension_::defaultChapterSize());
    return imageAttributeExtension_::saveImageAsPng(fitted, path, true);
}

bool removeChapterImage(const QString& uniqueId, const QString& chapterId) {
    return support::removeFileUnlessFolder(getChapterImagePath(uniqueId, chapterId));
}

bool removeChapterFolder(const QString& uniqueId) { return support::removeFolderTree(getChapterFolderPath(uniqueId)); }

int updateChapterSet(const QString& chapterId, platform::objectstore::ManagedObject& record) {
    QStringList pieces = chapterSetPieces(record);
    // Pieces are compared whole, so adding "5" to "15:50" appends it and gives "15:50:5",
    // answering 3.
    if (!pieces.contains(chapterId)) {
        pieces.append(chapterId);
        record.setValue(chapterSetKey, pieces.join(u':'));
    }
    return static_cast<int>(pieces.size());
}

int removeChapterSet(const QString& chapterId, platform::objectstore::ManagedObject& record) {
    QStringList pieces = chapterSetPieces(record);
    // removeAll drops duplicates as well: removing "15" from "15:30:15" leaves "30" and answers 1.
    if (pieces.removeAll(chapterId) > 0) record.setValue(chapterSetKey, pieces.join(u':'));
    return static_cast<int>(pieces.size());
}

QList<int> createChapterSets(const QString& chapterSet) {
    QList<int> seconds;
    for (const QString& piece : chapterSet.split(u':', Qt::SkipEmptyParts)) seconds.append(leadingNumber(piece));
    // The order is numeric, not the order of adding: "30:5:15" gives 5, 15, 30.
    std::sort(seconds.begin(), seconds.end());
    return seconds;
}

void removeUnfinishedChapterImages() {
    const QString home = getChapterHomePath();
    if (home.isEmpty()) return;
    // Each item folder is cleaned separately; files lying directly in the chapters folder are not
    // looked at.
    for (const QString& item : QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        pictureFolderSupport::removeUnfinishedPictures(QDir(home).filePath(item));
}

}  // namespace cinebrook::chapterExtension_
