/*
 * Imports movie files into the library and looks after their thumbnails, their playlist links and
 * their removal. An import first walks the given paths into an ordered list of steps. The walk
 * skips paths already in the library or already seen, by their resolved path, and counts files
 * against the import limit. The shared worker pool then opens the candidates, and the results are
 * settled in walk order, so log lines, identifiers and records come out as if each file were
 * handled one after another. Alerts go through the injected presenter, and a busy flag refuses a
 * run that starts while another is still going.
 */
#include "FileItemManager.h"

#include "Alert.h"
#include "ChapterExtension.h"
#include "Cinebrook_AppDelegate.h"
#include "DialogExtension.h"
#include "FileAttributeExtension.h"
#include "ImportWorkerPool.h"
#include "ImportedFileFacts.h"
#include "ItemIdentifierCounter.h"
#include "LogPresenter.h"
#include "MovieAttributeExtension.h"
#include "MovieFile.h"
#include "NaturalNameOrder.h"
#include "ProgressPresenter.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "ThumbnailChoice.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

namespace cinebrook {

using platform::movie::MovieFile;
using platform::objectstore::ObjectContext;

namespace {

const QString alertKind = QStringLiteral("alert");

// The failure reason is dropped; a null result alone tells callers that the file is no movie.
std::unique_ptr<MovieFile> openMovie(const QString& path) {
    std::string failureReason;
    return MovieFile::open(path.toStdString(), failureReason);
}

QString displayName(const QString& path) { return QFileInfo(path).fileName(); }

// The suffix is compared in lower case, so "Player.APP" also counts as a bundle.
bool isApplicationBundle(const QString& path) { return QFileInfo(path).suffix().toLower() == u"app"; }

bool isSilentlySkippedName(const QString& name) {
    // Names starting with a dot and "Icon\r" are left out without a log line and without raising
    // the invalid count.
    return name.startsWith(QLatin1Char('.')) || name == QStringLiteral("Icon\r");
}

using ObjectSet = std::unordered_set<const platform::objectstore::ManagedObject*>;

// Holds raw pointers for membership tests only; the set owns none of the objects.
ObjectSet heldObjects(const platform::objectstore::ManagedObject& object, QStringView relation) {
    ObjectSet held;
    for (const FileItemManager::ObjectRef& other : object.relatedObjects(relation)) held.insert(other.get());
    return held;
}

bool holds(const std::vector<FileItemManager::ObjectRef>& objects, const FileItemManager::ObjectRef& object) {
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

}  // namespace

// Marks the manager busy for the life of one run, so a run started from an alert's nested
// event loop is refused instead of interleaving with this one.
class FileItemManager::BusyScope {
public:
    // The flag is set on entry and cleared on every way out of the scope, early returns and
    // exceptions included.
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
};

FileItemManager::FileItemManager(TBArrayController& records, Cinebrook_AppDelegate& appDelegate, LogPresenter& viewLog,
                                 ProgressPresenter& viewProcStatus, AlertPresenter& alerts)
    : records_(records), appDelegate_(appDelegate), viewLog_(viewLog), viewProcStatus_(viewProcStatus), alerts_(alerts) {
    // The token lets the destructor unregister; without it a save after destruction would call
    // into a destroyed manager.
    didSaveToken_ = appDelegate_.addDidSaveHandler([this] { removeFilesOfSavedRemovals(); });
}

FileItemManager::~FileItemManager() { appDelegate_.removeDidSaveHandler(didSaveToken_); }

// Run at the start of each import, so the counts and log lines of an earlier run stay out of this
// run's report.
void FileItemManager::resetImportState() {
    targetCount_ = 0;
    invalidCount_ = 0;
    logString_.clear();
}

bool FileItemManager::importItemWithFilePaths(const QStringList& paths, const ObjectRef& targetItem, int targetType,
                                              std::vector<ObjectRef>* imported) {
    // Cleared first, so a refused or cancelled run leaves the caller no list from before.
    if (imported) imported->clear();
    // A run already in progress, for example one waiting in an alert, makes this call answer false
    // with no side effects.
    if (busy_) return false;
    const BusyScope busy(busy_);
    resetImportState();

    bool isErr = false;
    // isErr is set once the walk passes IMPORT_OVER_MAX_COUNT files; nothing has been inserted at
    // that point.
    const QStringList accepted = getImportFilePaths(paths, isErr);
    if (isErr) {
        dialogExtension_::displayMessage(alerts_, this, alertKind,
                                         QStringLiteral("Can not import over %1 files at one time.").arg(IMPORT_OVER_MAX_COUNT),
                                         QStringLiteral("Please import at several times."), QStringLiteral("Cancel"));
        return false;
    }
    if (!confirmImportSize(static_cast<int>(accepted.size()))) return false;

    // When every path was skipped, no playlist question is asked and only the log report below can
    // appear.
    if (!accepted.isEmpty()) {
        // The playlist question comes before any insertion, so Cancel leaves the store untouched.
        const PlaylistChoice choice = choosePlaylistLink(targetItem, targetType);
        if (choice == PlaylistChoice::Cancel) return false;
        const std::vector<ObjectRef> inserted = insertFilelistWithFilePaths(accepted);
        // No link is made when nothing opened as a movie, even after the user chose Add.
        if (!inserted.empty() && choice == PlaylistChoice::Link) addRelationToPlaylist(targetItem, inserted);
        if (imported) *imported = inserted;
    }

    // invalidCount_ holds the skips of the walk and of settleWalk; a file that fails to open
    // during insertion adds nothing to it.
    if (invalidCount_ > 0)
        reportSkippedFiles(QStringLiteral("Can not import some items."), QStringLiteral("Please check import log."),
                           QStringLiteral("Import Log"));
    return true;
}

bool FileItemManager::confirmImportSize(int acceptedCount) {
    // Exactly IMPORT_ALERT_MAX_COUNT files pass without a question; one more brings up the
    // question.
    if (acceptedCount <= IMPORT_ALERT_MAX_COUNT) return true;
    const QString message =
        QStringLiteral("Importing over %1 (%2) files.\nContinue import?").arg(IMPORT_ALERT_MAX_COUNT).arg(acceptedCount);
    // Only the first button, Import, goes on; any other answer ends the import.
    return dialogExtension_::displayMessage(alerts_, this, alertKind, message,
                                            QStringLiteral("It needs much time for importing."),
                                            QStringLiteral("Import,Cancel")) == firstButtonAnswer;
}

FileItemManager::PlaylistChoice FileItemManager::choosePlaylistLink(const ObjectRef& targetItem, int targetType) {
    // No target, or a target record marked as a folder, means no link and no question.
    if (!targetItem || targetItem->boolValue(recordKeys::isFolder)) return PlaylistChoice::NoLink;
    // With the option off, a selected playlist is linked without asking.
    if (!userDefaultsExtension_::defaultBoolValue(QStringLiteral("optShowAlertAddToPlaylist")))
        return PlaylistChoice::Link;
    const QString icon = QStringLiteral("icon_alert_playlist");
    const QString title = targetItem->stringValue(recordKeys::title);
    // A drop onto a playlist offers Add or Cancel; a playlist that is only selected also offers
    // Skip, which imports without linking.
    if (targetType == targetDroppedOnPlaylist) {
        const int answer = dialogExtension_::displayMessageWithIcon(
            alerts_, this, icon, QStringLiteral("Add item to Playlist \"%1\"").arg(title), QString(),
            QStringLiteral("Add,Cancel"));
        return answer == firstButtonAnswer ? PlaylistChoice::Link : PlaylistChoice::Cancel;
    }
    const int answer = dialogExtension_::displayMessageWithIcon(
        alerts_, this, icon, QStringLiteral("Playlist \"%1\" is selected.").arg(title),
        QStringLiteral("Add item to playlist"), QStringLiteral("Add,Skip,Cancel"));
    if (answer == firstButtonAnswer) return PlaylistChoice::Link;
    if (answer == secondButtonAnswer) return PlaylistChoice::NoLink;
    return PlaylistChoice::Cancel;
}

void FileItemManager::reportSkippedFiles(const QString& message, const QString& informativeText,
                                         const QString& logTitle) {
    const int answer = dialogExtension_::displayMessage(alerts_, this, alertKind, message, informativeText,
                                                        QStringLiteral("OK,Log"));
    // Only the second button, Log, opens the log view.
    if (answer != secondButtonAnswer) return;
    viewLog_.presentLog(logTitle, logString_);
}

QSet<QString> FileItemManager::libraryFilePaths() const {
    const std::vector<ObjectRef> items = records_.getAllObjects(recordKeys::filelist);
    QSet<QString> paths;
    paths.reserve(static_cast<qsizetype>(items.size()));
    for (const ObjectRef& item : items) paths.insert(item->stringValue(recordKeys::filePath));
    return paths;
}

QStringList FileItemManager::getImportFilePaths(const QStringList& paths, bool& isErr) {
    // Seeds the set of seen paths with every path already in the library, so those files are
    // reported as already imported.
    QSet<QString> checkedPaths = libraryFilePaths();
    std::vector<WalkStep> steps;
    for (const QString& path : paths) {
        // The walk stops at the first path that passes the limit; the caller then drops the
        // settled result because isErr is set.
        walkTargetPath(path, checkedPaths, isErr, steps);
        if (isErr) break;
    }
    return settleWalk(steps);
}

// checkedPaths is shared with the caller, so repeated calls for several roots skip paths seen in
// the earlier ones.
QStringList FileItemManager::getTargetFilePaths(const QString& path, QSet<QString>& checkedPaths, bool& isErr) {
    std::vector<WalkStep> steps;
    walkTargetPath(path, checkedPaths, isErr, steps);
    return settleWalk(steps);
}

void FileItemManager::skip(const QString& lineFormat, const QString& shownPath) {
    // Each skip raises the count that decides whether the run ends with the report alert.
    ++invalidCount_;
    appendLogString(lineFormat.arg(shownPath));
}

// The limit counts files, as its message says: a folder is not one, or a folder of exactly
// the limit's number of movies would be refused. Every file met counts, skipped or not.
bool FileItemManager::countFile(bool& isErr) {
    // The file that brings the count one past IMPORT_OVER_MAX_COUNT sets isErr and stops the walk.
    if (++targetCount_ <= IMPORT_OVER_MAX_COUNT) return true;
    isErr = true;
    return false;
}

// The walk itself decides everything but whether a file opens as a movie (and is not a
// protected one): those checks open every file, so they are left as steps for the workers,
// and the steps are settled in walk order afterwards.
void FileItemManager::walkTargetPath(const QString& path, QSet<QString>& checkedPaths, bool& isErr, std::vector<WalkStep>& steps) {
    // A skip step has an empty resolvedPath, which is how settleWalk tells it apart from a file to
    // judge.
    const auto skipStep = [&steps](const QString& lineFormat, const QString& shownPath) {
        steps.push_back(WalkStep{QString(), QString(), lineFormat.arg(shownPath)});
    };
    const std::optional<QString> resolved = fileAttributeExtension_::resolveAliasFileWithPath(path);
    // A path that does not resolve reads as 0, so it is counted as a file below.
    const int found = resolved ? fileAttributeExtension_::checkFileExist(*resolved) : 0;
    const bool isDir = found == 2;
    if (!isDir && !countFile(isErr)) return;
    if (!resolved) {
        skipStep(QStringLiteral("Original file is not found : %1\n"), path);
        return;
    }
    const QString& resolvedPath = *resolved;
    // Duplicates are judged by resolved path, so two links to one file, or a link and its target,
    // import the file once; the first one met wins.
    if (checkedPaths.contains(resolvedPath)) {
        skipStep(QStringLiteral("Already imported : %1\n"), path);
        return;
    }
    // Recorded before the walk goes into a folder, so a link inside it that leads back to this
    // folder is found here as already seen.
    checkedPaths.insert(resolvedPath);

    // Reached when the target is neither a file nor a folder once links are followed, or vanished
    // after being resolved; it is logged under its resolved path.
    if (found == 0) {
        skipStep(QStringLiteral("File is not found : %1\n"), resolvedPath);
        return;
    }
    // The test is on the resolved name, so a link with an ordinary name that leads to a hidden
    // file is also skipped silently.
    if (isSilentlySkippedName(displayName(resolvedPath))) return;
    if (!isDir) {
        // A top-level alias keeps its own path; its record resolves it again.
        steps.push_back(WalkStep{path, resolvedPath, QString()});
        return;
    }
    // For a folder only the bundle test applies; checkAcceptFilePath opens nothing when isDir is
    // true.
    if (!checkAcceptFilePath(resolvedPath, true)) {
        skipStep(QStringLiteral("Not importable : %1\n"), resolvedPath);
        return;
    }
    walkFolder(resolvedPath, checkedPaths, isErr, steps);
}

void FileItemManager::walkFolder(const QString& folder, QSet<QString>& checkedPaths, bool& isErr, std::vector<WalkStep>& steps) {
    // Names as the user sees them listed, not in the file system's own order: the order gives
    // the items their identifiers and their places in an unsorted list.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The listing above takes in hidden entries and dangling links (QDir::Hidden, QDir::System),
    // which the loop below handles.
    NaturalNameOrder().sort(names);
    for (const QString& name : names) {
        const QString entryPath = QStringLiteral("%1/%2").arg(folder, name);
        const std::optional<QString> entry = fileAttributeExtension_::resolveAliasFileWithPath(entryPath);
        if (entry) {
            // The entry is already resolved, so a link found inside a folder is imported under its
            // target's path, unlike a top-level alias.
            walkTargetPath(*entry, checkedPaths, isErr, steps);
        } else if (!isSilentlySkippedName(name)) {
            // A link whose target is gone: counted like any file, and the user learns of it.
            if (countFile(isErr))
                steps.push_back(WalkStep{QString(), QString(), QStringLiteral("File is not found : %1\n").arg(entryPath)});
        }
        // isErr is shared through the recursion, so the limit stops every enclosing folder's loop
        // as well.
        if (isErr) break;
    }
}

// What the checks that open a walked file found.
enum class FileItemManager::FileVerdict { Accepted, NotImportable, CopyProtected };

// Any thread. The file is opened once for both checks.
FileItemManager::FileVerdict FileItemManager::judgeFile(const QString& resolvedPath, bool importsProtected) const {
    // A name ending in .app is refused without opening it.
    if (isApplicationBundle(resolvedPath)) return FileVerdict::NotImportable;
    const std::unique_ptr<MovieFile> movie = openMovie(resolvedPath);
    if (!movie) return FileVerdict::NotImportable;
    // The protection check runs only when the option to import protected videos is off.
    if (!importsProtected && isProtectedMovie(resolvedPath, *movie)) return FileVerdict::CopyProtected;
    return FileVerdict::Accepted;
}

QStringList FileItemManager::settleWalk(const std::vector<WalkStep>& steps) {
    // The option is read once, before any file is judged.
    const bool importsProtected = userDefaultsExtension_::defaultBoolValue(QStringLiteral("optImportCopyProtectedVideo"));
    // One slot per step, written only by the work of its own index, so no two workers write the
    // same slot.
    std::vector<FileVerdict> verdicts(steps.size(), FileVerdict::Accepted);
    QStringList accepted;
    ImportWorkerPool::shared().runInOrder(
        static_cast<int>(steps.size()),
        [&](int index) {
            const WalkStep& step = steps[static_cast<std::size_t>(index)];
            // A skip step keeps the default Accepted verdict, which the settling function never
            // reads for it.
            if (!step.resolvedPath.isEmpty()) verdicts[static_cast<std::size_t>(index)] = judgeFile(step.resolvedPath, importsProtected);
        },
        [&](int index) {
            const WalkStep& step = steps[static_cast<std::size_t>(index)];
            if (step.resolvedPath.isEmpty()) {
                ++invalidCount_;
                // skipLine is already formatted, so it is appended as it is instead of going
                // through skip().
                appendLogString(step.skipLine);
                return;
            }
            switch (verdicts[static_cast<std::size_t>(index)]) {
            // acceptedPath keeps a top-level alias as given, while the log lines name the resolved
            // path.
            case FileVerdict::Accepted: accepted.append(step.acceptedPath); break;
            case FileVerdict::NotImportable: skip(QStringLiteral("Not importable : %1\n"), step.resolvedPath); break;
            case FileVerdict::CopyProtected: skip(QStringLiteral("Copy protected video : %1\n"), step.resolvedPath); break;
            }
        });
    return accepted;
}

// Any thread.
bool FileItemManager::checkAcceptFilePath(const QString& path, bool isDir) const {
    if (isApplicationBundle(path)) return false;
    // For a file, the bundle test comes first, then the file must open as a movie.
    return isDir || openMovie(path) != nullptr;
}

// Any thread.
bool FileItemManager::isProtectedMovie(const QString& path, MovieFile& movie) {
    // A protected movie is recognised only by this one content type.
    return movieAttributeExtension_::contentTypeOfFile(path, movie) == movieAttributeExtension_::protectedMpeg4ContentType;
}

std::vector<FileItemManager::ObjectRef> FileItemManager::insertFilelistWithFilePaths(const QStringList& paths) {
    // The defaults are read once per import, before any worker starts.
    const ThumbnailChoice thumbnail = ThumbnailChoice::fromDefaults();
    // A null presenter defers the alert: an unusable thumbnails folder is reported once, after the
    // import.
    const bool thumbsFolderUsable = thumbsExtension_::checkAndCreateThumbsFolder(nullptr);
    ItemIdentifierCounter counter = ItemIdentifierCounter::forLibraryItems(records_);
    ObjectContext* context = appDelegate_.managedObjectContext();

    const int total = static_cast<int>(paths.size());
    // Every path uses up its number, opened or not, so the numbers can be issued before the
    // work starts and the workers know each thumbnail's file.
    QStringList uniqueIds;
    QStringList thumbsPaths;
    for (int index = 0; index < total; ++index) {
        uniqueIds.append(issueUnusedIdentifier(counter));
        thumbsPaths.append(thumbsFolderUsable && context ? thumbsExtension_::getThumbsImagePath(uniqueIds.back()) : QString());
    }

    // Progress counts files, from 0 up to total.
    viewProcStatus_.initProcStatus(QStringLiteral("Importing Items"), QString(), 0, total);
    std::vector<ImportedFileFacts> gathered(static_cast<std::size_t>(total));
    std::vector<ObjectRef> inserted;
    ImportWorkerPool::shared().runInOrder(
        total,
        [&](int index) {
            gathered[static_cast<std::size_t>(index)] =
                ImportedFileFacts::gather(paths[index], thumbnail, thumbsPaths[index]);
        },
        [&](int index) {
            const ImportedFileFacts& facts = gathered[static_cast<std::size_t>(index)];
            // Records are created only in the settling function, in path order, never by the
            // gathering work; a file that did not open keeps its identifier used.
            if (facts.opensAsMovie && context) inserted.push_back(insertFilelist(*context, facts, uniqueIds[index]));
        },
        [&](int finishedCount, int lastFinished) {
            // lastFinished indexes the file whose work has just ended, so the status shows that
            // file's name.
            viewProcStatus_.updateProcStatus(finishedCount, gathered[static_cast<std::size_t>(lastFinished)].shownName);
        });

    counter.store();
    viewProcStatus_.closeProcStatus(true);
    if (!thumbsFolderUsable)
        dialogExtension_::displayMessage(alerts_, this, alertKind, QStringLiteral("Can not create thumbnails folder."),
                                         QStringLiteral("Please check \"%1\"").arg(thumbsExtension_::getThumbsFolderPath()),
                                         QStringLiteral("OK"));
    return inserted;
}

FileItemManager::ObjectRef FileItemManager::insertFilelist(ObjectContext& context, const ImportedFileFacts& facts,
                                                           const QString& uniqueId) {
    const ObjectRef record = context.insertObject(recordKeys::filelist);
    // The resolved path is stored, and it is what libraryFilePaths compares against on later
    // imports.
    record->setValue(recordKeys::filePath, facts.resolvedPath);
    record->setValue(recordKeys::fileTypeName, facts.fileTypeName);
    record->setValue(recordKeys::title, facts.title);
    record->setValue(recordKeys::playTime, facts.playTime);
    record->setValue(recordKeys::fileSize, facts.fileSize);
    record->setValue(recordKeys::imageWidth, facts.imageWidth);
    record->setValue(recordKeys::imageHeight, facts.imageHeight);
    record->setValue(recordKeys::hasImage, facts.hasImage);
    record->setValue(recordKeys::labelColorNo, 0);
    record->setValue(recordKeys::uniqueId, uniqueId);
    record->setValue(recordKeys::addDate, QDateTime::currentDateTimeUtc());
    // fileDate stays unset when the file was missing at gathering time.
    if (facts.exists) record->setValue(recordKeys::fileDate, facts.fileDate);
    return record;
}

// What one item's new thumbnail came to, told by a worker.
enum class FileItemManager::ThumbnailOutcome { Written, FileNotFound, NoImage };

void FileItemManager::createItemThumbsImageWithItems(const std::vector<ObjectRef>& items) {
    // Refused silently while another run is busy.
    if (busy_) return;
    const BusyScope busy(busy_);
    // Here the folder check alerts at once, since no thumbnail can be written without the folder.
    if (!thumbsExtension_::checkAndCreateThumbsFolder(&alerts_)) return;

    // Only the log is reset; this run does not use the import counters.
    logString_.clear();
    const int total = static_cast<int>(items.size());
    viewProcStatus_.initProcStatus(QStringLiteral("Creating Thumbnails"), QString(), 0, total);
    const ThumbnailChoice thumbnail = ThumbnailChoice::fromDefaults();
    QStringList filePaths;
    QStringList thumbsPaths;
    QStringList titles;
    // Record values are read before the workers start, so the workers see plain strings only.
    for (const ObjectRef& item : items) {
        titles.append(item->stringValue(recordKeys::title));
        filePaths.append(item->stringValue(recordKeys::filePath));
        thumbsPaths.append(thumbsExtension_::getThumbsImagePath(item->stringValue(recordKeys::uniqueId)));
    }

    std::vector<ThumbnailOutcome> outcomes(static_cast<std::size_t>(total), ThumbnailOutcome::Written);
    int errorCount = 0;
    ImportWorkerPool::shared().runInOrder(
        total,
        [&](int index) {
            outcomes[static_cast<std::size_t>(index)] = makeThumbnail(filePaths[index], thumbnail, thumbsPaths[index]);
        },
        [&](int index) {
            const ThumbnailOutcome outcome = outcomes[static_cast<std::size_t>(index)];
            // A failed write also counts as Written, so only missing files and movies without a
            // picture reach the log.
            if (outcome == ThumbnailOutcome::Written) return;
            ++errorCount;
            const QString line = outcome == ThumbnailOutcome::FileNotFound ? QStringLiteral("File is not found : %1\n")
                                                                            : QStringLiteral("Can not create image : %1\n");
            appendLogString(line.arg(filePaths[index]));
        },
        [&](int finishedCount, int lastFinished) {
            viewProcStatus_.updateProcStatus(finishedCount, titles[lastFinished]);
        });

    viewProcStatus_.closeProcStatus(true);
    // The report, with its offer of the log, appears only when at least one item failed.
    if (errorCount > 0)
        reportSkippedFiles(QStringLiteral("Can not create some images."), QStringLiteral("Please check error log."),
                           QStringLiteral("Create Error"));
}

// Any thread. A failed write is not an error of the run, as a failed write at import is not.
FileItemManager::ThumbnailOutcome FileItemManager::makeThumbnail(const QString& filePath, const ThumbnailChoice& thumbnail,
                                                                 const QString& thumbsPath) {
    // checkFileExist must answer 1: a folder or a missing path gives FileNotFound.
    if (fileAttributeExtension_::checkFileExist(filePath) != 1) return ThumbnailOutcome::FileNotFound;
    const std::unique_ptr<MovieFile> movie = openMovie(filePath);
    // A movie without a picture gives NoImage, and any older thumbnail file is left in place.
    if (!movie || !ThumbnailChoice::hasPicture(*movie)) return ThumbnailOutcome::NoImage;
    thumbnail.writeThumbnail(*movie, thumbsPath);
    return ThumbnailOutcome::Written;
}

// A thumbnail or chapter folder without a record belongs to an item of a store that was set
// aside (it could not be read): a new item must not take it over.
QString FileItemManager::issueUnusedIdentifier(ItemIdentifierCounter& counter) const {
    // Each pass takes the next identifier from the counter until one has neither a thumbnail file
    // nor a chapter folder.
    for (;;) {
        const QString uniqueId = counter.issue();
        if (!QFileInfo::exists(thumbsExtension_::getThumbsImagePath(uniqueId)) &&
            !QFileInfo::exists(chapterExtension_::getChapterFolderPath(uniqueId)))
            return uniqueId;
    }
}

void FileItemManager::removeFilelistWithItems(const std::vector<ObjectRef>& items) {
    ObjectContext* context = appDelegate_.managedObjectContext();
    for (const ObjectRef& item : items) {
        // The identifier is remembered even without a context; its files are removed only by
        // removeFilesOfSavedRemovals, which runs after a save.
        removedIdentifiers_.insert(item->stringValue(recordKeys::uniqueId));
        if (context) context->deleteObject(item);
    }
}

// The files of removed items go once the store no longer holds them; an item brought back by
// undo before the save keeps its pictures.
void FileItemManager::removeFilesOfSavedRemovals() {
    if (removedIdentifiers_.isEmpty()) return;
    QSet<QString> stored;
    // A record that is back in the store, through undo before the save, keeps its files.
    for (const ObjectRef& item : records_.getAllObjects(recordKeys::filelist))
        stored.insert(item->stringValue(recordKeys::uniqueId));
    for (const QString& uniqueId : std::as_const(removedIdentifiers_)) {
        if (stored.contains(uniqueId)) continue;
        thumbsExtension_::removeThumbsImage(uniqueId);
        chapterExtension_::removeChapterFolder(uniqueId);
    }
    // Cleared for restored identifiers too, so a later save leaves their files alone.
    removedIdentifiers_.clear();
}

void FileItemManager::addRelationToPlaylist(const ObjectRef& playlist, const std::vector<ObjectRef>& items) {
    if (!playlist || items.empty()) return;
    // Looked up in a set: a playlist may hold a large part of the library.
    ObjectSet playlistItems = heldObjects(*playlist, recordKeys::rltFilelist);
    for (const ObjectRef& item : items) {
        // The set is updated after each successful add, so the test below finds the item and adds
        // no second link.
        if (!holds(item->relatedObjects(recordKeys::rltPlaylist), playlist) && item->addRelatedObject(recordKeys::rltPlaylist, playlist))
            playlistItems.insert(item.get());  // the store links the inverse side with it
        // Reached with the item absent when the item side was already linked or its add failed;
        // the playlist side is then added on its own.
        if (!playlistItems.contains(item.get()) && playlist->addRelatedObject(recordKeys::rltFilelist, item))
            playlistItems.insert(item.get());
    }
}

void FileItemManager::removeRelationFromPlaylist(const ObjectRef& playlist, const std::vector<ObjectRef>& items) {
    if (!playlist || items.empty()) return;
    ObjectSet playlistItems = heldObjects(*playlist, recordKeys::rltFilelist);
    for (const ObjectRef& item : items) {
        // Mirrors addRelationToPlaylist: the set is updated after the item side goes, so the
        // playlist side is removed only while it is still present.
        if (holds(item->relatedObjects(recordKeys::rltPlaylist), playlist) && item->removeRelatedObject(recordKeys::rltPlaylist, playlist))
            playlistItems.erase(item.get());
        if (playlistItems.contains(item.get()) && playlist->removeRelatedObject(recordKeys::rltFilelist, item))
            playlistItems.erase(item.get());
    }
}

}  // namespace cinebrook
