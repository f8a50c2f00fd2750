#pragma once

#include "ChapterListEntry.h"
#include "ManagedObject.h"
#include "NotificationCenter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace cinebrook {

class AlertPresenter;
class ChapterMatrix;
class ChapterWindow;
class MoviePlayerView;
class ProgressPresenter;
class RoundedView;
class TBArrayController;
class ViewGallery;
class ViewPlayer;

// The controller of the chapter window: the chapters of the item loaded in the player as a grid
// of frame pictures with their start times. It adds a chapter at the player's current second or
// chapters at the interval of "optChapterAutoIntervalSec" over the whole movie (asking first
// above CHAPER_ALERT_MAX_COUNT, showing the progress window meanwhile, the movie paused), removes
// the selected chapter with its picture (the item's folder with the last one), reveals its
// picture and plays the movie from it, after the window's fade-out with "optChapterAutoClose" on.
// Every alert or open panel, every full-screen change and the gallery's opening close the window.
// Main thread only.
class ViewChapter : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;
    // Shows a file in the file manager, alerting when it is missing.
    using RevealFileCommand = std::function<void(const void* sender, const QString& path)>;

    static constexpr const char* autoCloseKey = "optChapterAutoClose";
    static constexpr const char* autoIntervalKey = "optChapterAutoIntervalSec";
    static constexpr const char* itemChapterDidChangedNotification = "itemChapterDidChanged";
    static constexpr float openedAlphaValue = 0.5f;
    static constexpr float openedRadius = 10.0f;
    // More interval chapters than this are made only when the user agrees.
    static constexpr int CHAPER_ALERT_MAX_COUNT = 30;
    // Tags of the adding commands.
    enum CreateTag { atCurrentTime = 0, atInterval = 1 };

    // What the controller works with; none of it is owned.
    struct Outlets {
        ViewPlayer& viewPlayer;
        ProgressPresenter& viewProcStatus;
        TBArrayController& tbArrayController;
        ChapterMatrix& chapterMatrix;
        ChapterWindow& chapterWindow;
        RoundedView& roundedView;
        QLabel& txtTitle;
        MoviePlayerView& moviePlayerView;
        AlertPresenter& alerts;
        RevealFileCommand revealFile;
    };

    explicit ViewChapter(const Outlets& outlets, QObject* parent = nullptr);
    ~ViewChapter() override;
    ViewChapter(const ViewChapter&) = delete;
    ViewChapter& operator=(const ViewChapter&) = delete;

    // The two windows close each other: set once both controllers exist.
    void setViewGallery(ViewGallery* viewGallery) { viewGallery_ = viewGallery; }
    void setRevealFile(RevealFileCommand revealFile) { outlets_.revealFile = std::move(revealFile); }
    // Set-up once the window and its grid are built: title, empty list, observers.
    void awakeFromNib();

    // The player hands over every item it loads.
    void setChapter(const ObjectRef& record);

    // Actions.
    void openChapterWindow() { openChapterView(true); }
    void closeChapterWindow();
    void changeChapterWindow();
    void createItemChapter(int tag);
    void removeItemChapter();
    void showImageInFinder();
    void playItemChapter();

    void openChapterView(bool rebuild);
    void playSelectedChapter(bool isOpen, bool isFront);

    // State queries. A window fading out counts as closed already.
    bool isVisibleWindow() const;
    bool isNotVisibleWindow() const { return !isVisibleWindow(); }
    bool isKeyWindow() const;
    bool isSelectedItem() const;
    bool canCreateChapter() const;
    bool canShowImage() const;
    bool hasDuration() const;
    bool hasMovie() const;
    bool hasImage() const;
    bool isAvailable() const;
    int movieDurationSec() const;

    const std::vector<ChapterListEntry>& chapterList() const { return chapterList_; }
    const ObjectRef& params() const { return params_; }
    const std::optional<ChapterListEntry>& itemObject() const { return itemObject_; }
    bool isPlay() const { return isPlay_; }
    // The list position of a chapter identifier; 0 when absent.
    int getUpdatedIndex(const QString& chapterId) const;

signals:
    // Something the state queries read may have changed.
    void stateChanged();

private:
    void createChapterList(const ObjectRef& record);
    bool createChapterAtCurrentTime(const QString& uniqueId, const QString& chapterId, int timeSec, bool withImage,
                                    platform::objectstore::ManagedObject& record);
    bool createChapterAtIntervalTime(const QString& uniqueId, int intervalSec, bool withImage,
                                     platform::objectstore::ManagedObject& record);
    bool confirmManyChapters(int count);
    bool createChapterImageAtTime(const QString& uniqueId, const QString& chapterId, int timeSec, bool isCurrent,
                                  bool isCheckFolder, bool showAlert);
    ObjectRef fetchRecord(const QString& uniqueId) const;
    void handleWindowChapterDidClosed();
    void postItemChapterDidChangedNotification();
    int alert(const QString& message, const QString& information);

    Outlets outlets_;
    ViewGallery* viewGallery_ = nullptr;
    std::vector<ChapterListEntry> chapterList_;
    ObjectRef params_;
    std::optional<ChapterListEntry> itemObject_;
    bool isPlay_ = false;
    std::vector<platform::NotificationCenter::Token> notificationTokens_;
};

}  // namespace cinebrook
