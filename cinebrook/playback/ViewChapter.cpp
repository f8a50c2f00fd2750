/*
 * Keeps the chapter window's contents in step with the item the player has loaded, and turns the
 * window's commands into changes to that item's chapter set and chapter pictures. setChapter
 * stores the item record in params_ and rebuilds chapterList_, which the matrix reads back through
 * the callbacks set in awakeFromNib. Creating or removing a chapter writes to the record, rebuilds
 * the list from params_, and posts itemChapterDidChangedNotification. Playing a chapter keeps the
 * chosen entry in itemObject_, so it can play after the window closes. awakeFromNib must run
 * before use; the destructor removes its observers.
 */
#include "ViewChapter.h"

#include "Alert.h"
#include "ChapterExtension.h"
#include "ChapterMatrix.h"
#include "ChapterWindow.h"
#include "ConvertExtension.h"
#include "DialogExtension.h"
#include "FileAttributeExtension.h"
#include "FullScreenWindow.h"
#include "MovieAttributeExtension.h"
#include "MoviePlayback.h"
#include "MoviePlayerView.h"
#include "ProgressPresenter.h"
#include "RecordKeys.h"
#include "RoundedView.h"
#include "TBArrayController.h"
#include "UserDefaultsExtension.h"
#include "ViewGallery.h"
#include "ViewPlayer.h"

#include <QLabel>

namespace cinebrook {

namespace {

namespace keys = recordKeys;
namespace prefs = userDefaultsExtension_;

// Opening any dialog posts this name, and the chapter window closes.
constexpr const char* windowDialogDidOpenedNotification = "windowDialogDidOpened";
const QString createFailedMessage = QStringLiteral("Can not create chapter.");
const QString deleteFailedMessage = QStringLiteral("Can not delete chapter.");
const QString noUniqueIdText = QStringLiteral("UniqueId is not defined.");
const QString itemNotFoundText = QStringLiteral("Item is not found.");

// Alert detail text that quotes the file or folder path that failed.
QString pleaseCheck(const QString& path) { return QStringLiteral("Please check \"%1\"").arg(path); }

}  // namespace

ViewChapter::ViewChapter(const Outlets& outlets, QObject* parent) : QObject(parent), outlets_(outlets) {}

ViewChapter::~ViewChapter() {
    // Removes every token added in awakeFromNib, so no notification reaches a destroyed object.
    for (const auto token : notificationTokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// Starts from no item, no chosen chapter and no pending play. The matrix gets three callbacks: the
// list it shows, whether creating is enabled, and what a play request does.
void ViewChapter::awakeFromNib() {
    isPlay_ = false;
    params_.reset();
    itemObject_.reset();
    chapterList_.clear();
    outlets_.txtTitle.setText(QStringLiteral("Chapter"));
    outlets_.chapterMatrix.setCallbacks({[this] { return chapterList_; }, [this] { return canCreateChapter(); },
                                         [this] { playItemChapter(); }});
    auto& center = platform::NotificationCenter::defaultCenter();
    // Wraps a member handler as a notification handler that ignores the notification's contents.
    const auto call = [this](void (ViewChapter::*handler)()) {
        return [this, handler](const platform::Notification&) { (this->*handler)(); };
    };
    notificationTokens_.push_back(
        center.addObserver(ChapterWindow::windowChapterDidClosedNotification, nullptr, call(&ViewChapter::handleWindowChapterDidClosed)));
    // A dialog opening, the full screen window closing, or full screen changing all close the
    // chapter window.
    for (const char* closing : {windowDialogDidOpenedNotification, FullScreenWindow::windowFullScreenDidClosedNotification,
                                FullScreenWindow::windowFullScreenDidChangedNotification})
        notificationTokens_.push_back(center.addObserver(closing, nullptr, call(&ViewChapter::closeChapterWindow)));
}

// A hidden window's matrix is not rebuilt here; selection always resets to the first entry.
void ViewChapter::setChapter(const ObjectRef& record) {
    createChapterList(record);
    params_ = record;
    outlets_.txtTitle.setText(record ? record->stringValue(keys::title) : QString());
    outlets_.chapterMatrix.setSelectedIndex(0);
    if (isVisibleWindow()) outlets_.chapterMatrix.changeMatrix();
    emit stateChanged();
}

// The matrix and list are emptied first, so a null record or an empty chapter set leaves an empty
// list. Each second from the set becomes one entry with the next index and its decimal text as id:
// seconds 0 and 90 give ids "0" and "90" at indices 0 and 1.
void ViewChapter::createChapterList(const ObjectRef& record) {
    outlets_.chapterMatrix.clearMatrix();
    chapterList_.clear();
    if (!record) return;
    const QString uniqueId = record->stringValue(keys::uniqueId);
    const QString chapterSet = record->stringValue(keys::chapterSet);
    const qint64 playTime = record->integerValue(keys::playTime);
    const bool hasImage = record->boolValue(keys::hasImage);
    if (chapterSet.isEmpty()) return;
    int index = 0;
    for (const int second : chapterExtension_::createChapterSets(chapterSet))
        chapterList_.push_back({index++, uniqueId, QString::number(second), convertExtension_::convertTimeToString(second),
                                second, playTime, hasImage});
}

// A linear search; an unknown or empty id falls back to index 0.
int ViewChapter::getUpdatedIndex(const QString& chapterId) const {
    for (const ChapterListEntry& entry : chapterList_)
        if (entry.chapterId == chapterId) return entry.index;
    return 0;
}

void ViewChapter::openChapterView(bool rebuild) {
    // Only one grid window is open at a time, so the gallery closes first. Opening also cancels
    // any pending play.
    if (viewGallery_ && viewGallery_->isVisibleWindow()) viewGallery_->closeGalleryWindow();
    isPlay_ = false;
    outlets_.roundedView.setViewAttr(openedAlphaValue, openedRadius);
    if (rebuild) outlets_.chapterMatrix.changeMatrix();
    outlets_.chapterWindow.open();
    emit stateChanged();
}

// A hidden window is left alone: a fade-out would only announce a close nobody saw.
void ViewChapter::closeChapterWindow() {
    // A window that is already fading out counts as closed.
    if (!outlets_.chapterWindow.isVisible() || outlets_.chapterWindow.isClosing()) return;
    outlets_.chapterWindow.close();
    emit stateChanged();
}

void ViewChapter::changeChapterWindow() {
    // A window that is mid-close is reopened rather than closed again.
    if (isVisibleWindow()) closeChapterWindow();
    else openChapterWindow();
}

// The movie is paused while the chapters are made; the window shows the outcome either way.
void ViewChapter::createItemChapter(int tag) {
    // The three checks each alert and return before the busy notification below is posted.
    if (!canCreateChapter()) {
        alert(createFailedMessage, QStringLiteral("Current movie is not correct."));
        return;
    }
    const QString uniqueId = params_ ? params_->stringValue(keys::uniqueId) : QString();
    if (uniqueId.isEmpty()) {
        alert(createFailedMessage, noUniqueIdText);
        return;
    }
    const ObjectRef record = fetchRecord(uniqueId);
    if (!record) {
        alert(createFailedMessage, itemNotFoundText);
        return;
    }
    // Posted as true before the work and false after it, on every path past this point.
    movieAttributeExtension_::postMovieProcDidChangedNotification(true);
    bool created = true;
    QString chapterId;
    // Any other tag creates nothing but still takes the success path below.
    if (tag == atCurrentTime) {
        const int second = outlets_.moviePlayerView.movieCurrentTimeSec();
        // The id is the whole current second: at 75 seconds it is "75".
        chapterId = QString::number(second);
        created = createChapterAtCurrentTime(uniqueId, chapterId, second, hasImage(), *record);
    } else if (tag == atInterval) {
        created = createChapterAtIntervalTime(uniqueId, prefs::defaultIntValue(QString::fromLatin1(autoIntervalKey)), hasImage(),
                                              *record);
    }
    if (created) {
        createChapterList(params_);
        // The interval path leaves chapterId empty, so its selection goes to the first entry.
        outlets_.chapterMatrix.setSelectedIndex(getUpdatedIndex(chapterId));
        postItemChapterDidChangedNotification();
        // On success the window opens without a rebuild. On failure the window opens with a
        // rebuild.
        if (!isVisibleWindow()) openChapterView(false);
    } else if (!isVisibleWindow()) {
        openChapterView(true);
    }
    movieAttributeExtension_::postMovieProcDidChangedNotification(false);
    emit stateChanged();
}

bool ViewChapter::createChapterAtCurrentTime(const QString& uniqueId, const QString& chapterId, int timeSec, bool withImage,
                                             platform::objectstore::ManagedObject& record) {
    // When the picture fails, the chapter stays in the set and the result is still true.
    if (!hasMovie() || uniqueId.isEmpty() || chapterId.isEmpty()) return false;
    chapterExtension_::updateChapterSet(chapterId, record);
    if (!withImage) return true;
    if (!createChapterImageAtTime(uniqueId, chapterId, timeSec, true, true, true))
        alert(QStringLiteral("Failed creating chapter image."), pleaseCheck(chapterExtension_::getChapterImagePath(uniqueId, chapterId)));
    return true;
}

// Every chapter lies within the movie: 0, i, 2i, ... up to its whole seconds. A picture that
// cannot be made leaves its chapter without one.
bool ViewChapter::createChapterAtIntervalTime(const QString& uniqueId, int intervalSec, bool withImage,
                                              platform::objectstore::ManagedObject& record) {
    // The chapter folder is checked, and created if missing, before the movie is checked.
    if (!chapterExtension_::checkAndCreateChapterFolder(uniqueId, &outlets_.alerts)) return false;
    if (!hasMovie() || intervalSec <= 0 || uniqueId.isEmpty()) return false;
    const qint64 durationSec = movieDurationSec();
    // Duration is in whole seconds. For 125 s at a 60 s interval, 125/60 = 2, and 2 + 1 = 3
    // chapters, at 0, 60 and 120.
    const qint64 count = durationSec / intervalSec + 1;
    // Past the limit the user must confirm; Cancel returns false with the set untouched.
    if (count > CHAPER_ALERT_MAX_COUNT && !confirmManyChapters(static_cast<int>(count))) return false;
    const QString title = record.stringValue(keys::title);
    ProgressPresenter& progress = outlets_.viewProcStatus;
    progress.initProcStatus(QStringLiteral("Creating Chapter"), QString(), 0, static_cast<int>(count));
    for (qint64 step = 0; step < count; ++step) {
        // The product is taken in 64 bits, then narrowed to int seconds.
        const int second = static_cast<int>(step * intervalSec);
        progress.updateProcStatus(static_cast<int>(step + 1),
                                  QStringLiteral("%1 - %2").arg(convertExtension_::convertTimeToString(second), title));
        const QString chapterId = QString::number(second);
        chapterExtension_::updateChapterSet(chapterId, record);
        // The folder is already checked, so each picture skips that check and any alert.
        if (withImage) createChapterImageAtTime(uniqueId, chapterId, second, false, false, false);
    }
    progress.closeProcStatus(true);
    return true;
}

bool ViewChapter::confirmManyChapters(int count) {
    const int answer = dialogExtension_::displayMessage(
        outlets_.alerts, this, QStringLiteral("alert"),
        QStringLiteral("Create over %1 (%2) chapters.\nContinue create?").arg(CHAPER_ALERT_MAX_COUNT).arg(count),
        QStringLiteral("It needs much time for creating."), QStringLiteral("Create,Cancel"));
    // Only the first button, Create, counts as consent.
    return answer == firstButtonAnswer;
}

bool ViewChapter::createChapterImageAtTime(const QString& uniqueId, const QString& chapterId, int timeSec, bool isCurrent,
                                           bool isCheckFolder, bool showAlert) {
    const MoviePlayerView& view = outlets_.moviePlayerView;
    // Takes the frame on screen for the current time, or decodes the frame at timeSec. A null
    // image writes nothing.
    const QImage image = isCurrent ? view.currentFrameImage() : view.frameImageAtTime(static_cast<float>(timeSec));
    if (image.isNull()) return false;
    return chapterExtension_::createChapterImage(image, uniqueId, chapterId, isCheckFolder, showAlert ? &outlets_.alerts : nullptr);
}

// A failed file operation still leaves the set and the list without the chapter.
void ViewChapter::removeItemChapter() {
    // Acts on the matrix's selection, not on itemObject_.
    const std::optional<ChapterListEntry>& selected = outlets_.chapterMatrix.selectedObject();
    if (!selected) return;
    const QString chapterId = selected->chapterId;
    const QString uniqueId = selected->uniqueId;
    if (uniqueId.isEmpty()) {
        alert(deleteFailedMessage, noUniqueIdText);
        return;
    }
    const ObjectRef record = fetchRecord(uniqueId);
    if (!record) {
        alert(deleteFailedMessage, itemNotFoundText);
        return;
    }
    // A positive count from removeChapterSet removes only this chapter's picture. Zero or less
    // removes the item's whole chapter folder.
    if (chapterExtension_::removeChapterSet(chapterId, *record) > 0) {
        if (!chapterExtension_::removeChapterImage(uniqueId, chapterId))
            alert(QStringLiteral("Failed deleting chapter image."),
                  pleaseCheck(chapterExtension_::getChapterImagePath(uniqueId, chapterId)));
    } else if (!chapterExtension_::removeChapterFolder(uniqueId)) {
        alert(QStringLiteral("Failed deleting chapter folder."), pleaseCheck(chapterExtension_::getChapterFolderPath(uniqueId)));
    }
    // Rebuilt from params_, the loaded item, whatever record the chapter came from.
    createChapterList(params_);
    postItemChapterDidChangedNotification();
    if (!isVisibleWindow()) openChapterView(false);
    emit stateChanged();
}

void ViewChapter::showImageInFinder() {
    const std::optional<ChapterListEntry>& selected = outlets_.chapterMatrix.selectedObject();
    // Without a selection or a reveal command, nothing happens.
    if (!selected || !outlets_.revealFile) return;
    outlets_.revealFile(this, chapterExtension_::getChapterImagePath(selected->uniqueId, selected->chapterId));
}

void ViewChapter::playItemChapter() {
    const std::optional<ChapterListEntry>& selected = outlets_.chapterMatrix.selectedObject();
    if (!selected) return;
    // Kept apart from the selection, since the matrix is cleared when the window closes.
    itemObject_ = selected;
    isPlay_ = true;
    // With auto close on, playing waits for handleWindowChapterDidClosed. Otherwise the chapter
    // plays now, with the window left open.
    if (prefs::defaultBoolValue(QString::fromLatin1(autoCloseKey))) closeChapterWindow();
    else playSelectedChapter(false, true);
}

// A chapter chosen before another item was loaded belongs to that item, not to the movie shown.
void ViewChapter::playSelectedChapter(bool isOpen, bool isFront) {
    if (!itemObject_ || !hasMovie()) return;
    // Uses uniqueId to tell a chosen chapter's item from the loaded one.
    if (!params_ || itemObject_->uniqueId != params_->stringValue(keys::uniqueId)) return;
    outlets_.viewPlayer.openPlayerView(isOpen, isFront);
    // Seeks to the chapter's second before starting playback.
    outlets_.moviePlayerView.setMovieCurrentTimeWithSecond(static_cast<float>(itemObject_->timeSec));
    outlets_.moviePlayerView.setMoviePlay(true);
}

void ViewChapter::handleWindowChapterDidClosed() {
    outlets_.chapterMatrix.clearMatrix();
    // Any close, including one caused by a dialog or full screen, plays a pending chapter if auto
    // close is still on. isPlay_ is cleared first, so a chapter plays once.
    const bool playsNow = isPlay_ && prefs::defaultBoolValue(QString::fromLatin1(autoCloseKey));
    isPlay_ = false;
    if (playsNow) playSelectedChapter(true, false);
    emit stateChanged();
}

bool ViewChapter::isVisibleWindow() const {
    // Visible but fading counts as not visible, as it does in closeChapterWindow.
    return outlets_.chapterWindow.isVisible() && !outlets_.chapterWindow.isClosing();
}

bool ViewChapter::isKeyWindow() const { return outlets_.chapterWindow.isActiveWindow(); }

bool ViewChapter::isSelectedItem() const { return outlets_.chapterMatrix.selectedObject().has_value(); }

// Needs a movie, a known duration and an available view, all three.
bool ViewChapter::canCreateChapter() const { return hasMovie() && hasDuration() && isAvailable(); }

bool ViewChapter::canShowImage() const {
    const std::optional<ChapterListEntry>& selected = outlets_.chapterMatrix.selectedObject();
    // Any nonzero result from checkFileExist counts as the picture existing.
    return selected && fileAttributeExtension_::checkFileExist(
                           chapterExtension_::getChapterImagePath(selected->uniqueId, selected->chapterId)) != 0;
}

bool ViewChapter::hasDuration() const { return outlets_.moviePlayerView.hasDuration(); }

bool ViewChapter::hasMovie() const { return outlets_.moviePlayerView.hasMovie(); }

bool ViewChapter::hasImage() const { return outlets_.moviePlayerView.hasImage(); }

bool ViewChapter::isAvailable() const { return outlets_.moviePlayerView.isAvailable(); }

int ViewChapter::movieDurationSec() const {
    const platform::movie::MoviePlayback* movie = outlets_.moviePlayerView.loadedMovie();
    // With no loaded movie the duration is 0; fractional seconds are dropped.
    return movie ? static_cast<int>(movie->duration().wholeSeconds()) : 0;
}

ViewChapter::ObjectRef ViewChapter::fetchRecord(const QString& uniqueId) const {
    // Looks up the filelist entity by uniqueId and takes the first match; no match gives a null
    // reference.
    const auto records = outlets_.tbArrayController.getObjectsWithPred(
        keys::filelist, platform::objectstore::Predicate::equal(keys::uniqueId, uniqueId));
    return records.empty() ? ObjectRef() : records.front();
}

void ViewChapter::postItemChapterDidChangedNotification() {
    platform::NotificationCenter::defaultCenter().post(itemChapterDidChangedNotification, nullptr);
}

// A single Cancel button; the dialog's answer is passed back.
int ViewChapter::alert(const QString& message, const QString& information) {
    return dialogExtension_::displayMessage(outlets_.alerts, this, QStringLiteral("alert"), message, information,
                                            QStringLiteral("Cancel"));
}

}  // namespace cinebrook
