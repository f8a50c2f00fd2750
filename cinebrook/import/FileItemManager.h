#pragma once

#include "ManagedObject.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace platform::movie {
class MovieFile;
}

namespace cinebrook {

class AlertPresenter;
class Cinebrook_AppDelegate;
class ItemIdentifierCounter;
class TBArrayController;
class LogPresenter;
class ProgressPresenter;
class ThumbnailChoice;
struct ImportedFileFacts;

// Turns files and folders into library items: walks the paths (folders recursively, aliases
// resolved), refuses or questions large imports, skips what cannot or must not be imported
// with one log line each, makes one "filelist" record with a thumbnail per movie and may link
// the new items to a playlist. Also renews thumbnails, removes items with their pictures and
// links or unlinks items and playlists. Each run is synchronous for its caller: the files are
// opened and the thumbnails made on worker threads, while the records, questions and progress
// stay on the main thread in file order. The context is never saved here.
class FileItemManager {
public:
    using ObjectRef = platform::objectstore::ObjectRef;

    static constexpr int IMPORT_ALERT_MAX_COUNT = 50;  // more accepted files: ask first
    static constexpr int IMPORT_OVER_MAX_COUNT = 500;  // more files met: refuse

    // How the target playlist was chosen.
    static constexpr int targetShownInMainWindow = 0;
    static constexpr int targetDroppedOnPlaylist = 1;

    FileItemManager(TBArrayController& records, Cinebrook_AppDelegate& appDelegate, LogPresenter& viewLog,
                    ProgressPresenter& viewProcStatus, AlertPresenter& alerts);
    ~FileItemManager();
    FileItemManager(const FileItemManager&) = delete;
    FileItemManager& operator=(const FileItemManager&) = delete;

    // False when refused or cancelled, true otherwise (also when nothing was imported). An
    // alert's event loop may deliver another drop: while an import or thumbnail run is under
    // way, a new one is refused at once with false. The records made, in the order they were
    // made, go to imported when given (none when refused or cancelled). A folder's entries are
    // walked in the order a file manager lists them (NaturalNameOrder).
    bool importItemWithFilePaths(const QStringList& paths, const ObjectRef& targetItem, int targetType,
                                 std::vector<ObjectRef>* imported = nullptr);

    // The accepted file paths; isErr is set when more than IMPORT_OVER_MAX_COUNT files were
    // met (folders do not count; files skipped or already in the library do).
    QStringList getImportFilePaths(const QStringList& paths, bool& isErr);
    // The accepted file paths at or under one path; checkedPaths gains every resolved path met.
    QStringList getTargetFilePaths(const QString& path, QSet<QString>& checkedPaths, bool& isErr);
    // A folder, or a file the movie layer opens; never anything with the extension "app".
    bool checkAcceptFilePath(const QString& path, bool isDir) const;
    // One record per path whose movie opens, in path order.
    std::vector<ObjectRef> insertFilelistWithFilePaths(const QStringList& paths);

    // New thumbnails for the items; their records stay as they are.
    void createItemThumbsImageWithItems(const std::vector<ObjectRef>& items);
    // Deletes each item's record, and its thumbnail and chapter folder once a save stores
    // the removal (until then an undo brings the item back whole); the movie file stays.
    void removeFilelistWithItems(const std::vector<ObjectRef>& items);

    // Both sides of the relation; never a record twice on one side.
    void addRelationToPlaylist(const ObjectRef& playlist, const std::vector<ObjectRef>& items);
    void removeRelationFromPlaylist(const ObjectRef& playlist, const std::vector<ObjectRef>& items);

    void setLogString(const QString& text) { logString_ = text; }
    const QString& logString() const { return logString_; }
    void appendLogString(const QString& text) { logString_ += text; }

    int targetCount() const { return targetCount_; }
    int invalidCount() const { return invalidCount_; }
    bool isBusy() const { return busy_; }

private:
    class BusyScope;
    enum class ThumbnailOutcome;
    enum class PlaylistChoice { Link, NoLink, Cancel };

    void resetImportState();
    bool confirmImportSize(int acceptedCount);
    PlaylistChoice choosePlaylistLink(const ObjectRef& targetItem, int targetType);
    void reportSkippedFiles(const QString& message, const QString& informativeText, const QString& logTitle);
    bool countFile(bool& isErr);
    void skip(const QString& lineFormat, const QString& shownPath);
    // One file or link the walk met, in walk order: a file still to be judged by opening it
    // (resolvedPath set; acceptedPath is what the import gets when it passes), or a skip already
    // decided (skipLine).
    struct WalkStep {
        QString acceptedPath;
        QString resolvedPath;
        QString skipLine;
    };
    enum class FileVerdict;
    void walkTargetPath(const QString& path, QSet<QString>& checkedPaths, bool& isErr, std::vector<WalkStep>& steps);
    void walkFolder(const QString& folder, QSet<QString>& checkedPaths, bool& isErr, std::vector<WalkStep>& steps);
    QStringList settleWalk(const std::vector<WalkStep>& steps);
    FileVerdict judgeFile(const QString& resolvedPath, bool importsProtected) const;
    static bool isProtectedMovie(const QString& path, platform::movie::MovieFile& movie);
    QSet<QString> libraryFilePaths() const;
    QString issueUnusedIdentifier(ItemIdentifierCounter& counter) const;
    void removeFilesOfSavedRemovals();
    static ObjectRef insertFilelist(platform::objectstore::ObjectContext& context, const ImportedFileFacts& facts,
                                    const QString& uniqueId);
    static ThumbnailOutcome makeThumbnail(const QString& filePath, const ThumbnailChoice& thumbnail,
                                          const QString& thumbsPath);

    TBArrayController& records_;
    Cinebrook_AppDelegate& appDelegate_;
    LogPresenter& viewLog_;
    ProgressPresenter& viewProcStatus_;
    AlertPresenter& alerts_;

    QSet<QString> removedIdentifiers_;  // items removed since the last save, files kept
    int didSaveToken_ = 0;
    QString logString_;
    int targetCount_ = 0;
    int invalidCount_ = 0;
    bool busy_ = false;
};

}  // namespace cinebrook
