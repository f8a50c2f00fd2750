#include "ViewPlayer.h"

#include "ArrayController.h"
#include "Defaults.h"
#include "DialogExtension.h"
#include "FullScreenWindow.h"
#include "MainWindowTracker.h"
#include "MovieAttributeExtension.h"
#include "MoviePlayback.h"
#include "MoviePlayerView.h"
#include "PlayerButtonImage.h"
#include "Predicate.h"
#include "ProgressPresenter.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"

#include <QMargins>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace {

namespace prefs = userDefaultsExtension_;
namespace keys = recordKeys;

constexpr const char* playVolumeKey = "optPlayVolume";
constexpr const char* movieKeepAspectKey = "optMovieKeepAspect";
constexpr const char* itemInfoDidChangedNotification = "itemInfoDidChanged";
constexpr int repeatAll = 1;
constexpr int repeatOne = 2;
constexpr int loadStarted = 0;
constexpr int loadFinished = 1;
constexpr double volumeStep = 0.2;
// Hundredths: the volume slider's steps.
constexpr double volumeResolution = 100.0;
// What a movie without a picture is scaled from.
const QSizeF soundOnlySize(240, 180);

const QString thumbnailAlertMessage = QStringLiteral("Can not create thumbnail image.");
const QString noFrameMessage = QStringLiteral("Can not create movie frame image.");
const QString writeFailedMessage = QStringLiteral("Failed creating thumbnail image.");

int milliseconds(float seconds) { return static_cast<int>(std::lround(std::max(0.0f, seconds) * 1000.0f)); }

// What a window manager draws around the window; nothing without one.
QMargins frameMarginsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    return {content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
            frame.bottom() - content.bottom()};
}

// The window moved, not resized, so that its frame lies within the area as far as it fits.
QRect movedInside(const QRect& content, const QMargins& frameMargins, const QRect& area) {
    QRect frame = content.marginsAdded(frameMargins);
    frame.moveLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    return frame.marginsRemoved(frameMargins);
}

void showImageNamed(QPushButton* button, const QString& imageName) {
    button->setIcon(playerButtonImage(imageName));
    button->setProperty("imageName", imageName);
}

}  // namespace

ViewPlayer::ViewPlayer(const Outlets& outlets, const Controls& controls, QObject* parent)
    : QObject(parent), outlets_(outlets), controls_(controls) {
    // The delays are one-shot and never early: a repeat interval or the 0.7 s after previous or
    // next is a wait the user sees. Qt's timers also run inside menus and drags.
    for (QTimer* timer : {&playTimer_, &selectTimer_}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&playTimer_, &QTimer::timeout, this, [this] {
        if (playTimerTarget_ == RepeatTarget::nextItem) playItemWithTimer();
        else playRepeatItemWithTimer();
    });
    connect(&selectTimer_, &QTimer::timeout, this, &ViewPlayer::selectItemWithTimer);
}

ViewPlayer::~ViewPlayer() {
    for (const auto token : notificationTokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
    clearPlayTimer();
    clearSelectTimer();
}

void ViewPlayer::awakeFromNib() {
    if (outlets_.setWindowRect) outlets_.setWindowRect(&outlets_.playerWindow, QString::fromLatin1(playerWindowRectKey));
    params_.reset();
    clearPlayTimer();
    clearSelectTimer();
    for (QPushButton* button :
         {controls_.btnPlay, controls_.btnNext, controls_.btnPrev, controls_.btnController, controls_.btnFullScreen})
        button->setFocusPolicy(Qt::NoFocus);
    changeControlButtonEnable();
    changePlayButtonImage();
    changeFullScreenButtonImage();
    // The window's only shortcut of its own: space plays and stops.
    controls_.btnPlay->setShortcut(QKeySequence(Qt::Key_Space));
    connect(&outlets_.playerWindow, &FullScreenWindow::windowWillClose, this, &ViewPlayer::windowWillClosePlayer);
    connect(&outlets_.mainWindowTracker, &MainWindowTracker::mainWindowChanged, this, &ViewPlayer::stateChanged);
    observeNotifications();
}

void ViewPlayer::observeNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto call = [this](void (ViewPlayer::*handler)()) {
        return [this, handler](const platform::Notification&) { (this->*handler)(); };
    };
    notificationTokens_.push_back(
        center.addObserver(MoviePlayerView::movieDidEndNotification, nullptr, call(&ViewPlayer::handleMovieDidEnd)));
    notificationTokens_.push_back(center.addObserver(MoviePlayerView::movieRateDidChangedNotification, nullptr,
                                                     call(&ViewPlayer::handleMovieRateDidChanged)));
    notificationTokens_.push_back(center.addObserver(FullScreenWindow::windowFullScreenDidChangedNotification, nullptr,
                                                     call(&ViewPlayer::handleWindowFullScreenDidChanged)));
}

// A new item is loaded before the window shows: a window opening on the movie view as it was
// would first show the previous movie's last frame.
bool ViewPlayer::setPlayerView(const ObjectRef& record, bool isPlay, bool isOpen, bool isFront) {
    if (isLoadedItem(record)) {
        openPlayerView(isOpen, isFront);
        outlets_.moviePlayerView.setMoviePlay(isPlay);
        return true;
    }
    handleMovieLoadStatusChanged(loadStarted);
    outlets_.moviePlayerView.setPlayerView(record, isPlay);
    handleMovieLoadStatusChanged(loadFinished);
    setParams(record);
    changeControlButtonEnable();
    setWindowTitle(record ? record->stringValue(keys::title) : QString());
    openPlayerView(isOpen, isFront);
    if (playControllerHandOff_) playControllerHandOff_(record);
    if (chapterHandOff_) chapterHandOff_(record);
    emit stateChanged();
    return true;
}

// The current item counts only while its own movie is loaded: one shown as the placeholder
// (its file was missing) is loaded again, as the file may be back.
bool ViewPlayer::isLoadedItem(const ObjectRef& record) const {
    return params_ && record && isAvailable() && record->stringValue(keys::uniqueId) == params_->stringValue(keys::uniqueId);
}

void ViewPlayer::openPlayerView(bool isOpen, bool isFront) {
    if (isOpen) makeKeyAndOrderFront();
    else if (isFront) orderFront();
    else if (!isVisiblePlayerWindow()) makeKeyAndOrderFront();
    emit stateChanged();
}

void ViewPlayer::makeKeyAndOrderFront() {
    FullScreenWindow& window = outlets_.playerWindow;
    if (window.isMinimized()) window.showNormal();
    else window.show();
    window.orderFront();
    window.activateWindow();
}

void ViewPlayer::orderFront() {
    FullScreenWindow& window = outlets_.playerWindow;
    const bool showedWithoutActivating = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating, true);
    if (window.isMinimized()) window.showNormal();
    else window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, showedWithoutActivating);
    window.orderFront();
}

// A movie playing in a closed window would be heard and not seen: the window shows first.
void ViewPlayer::playMovie() {
    clearPlayTimer();
    clearSelectTimer();
    if (!isVisiblePlayerWindow()) openPlayerView(false, false);
    outlets_.moviePlayerView.setMoviePlay(true);
}

void ViewPlayer::stopMovie() {
    clearPlayTimer();
    clearSelectTimer();
    outlets_.moviePlayerView.setMoviePlay(false);
}

void ViewPlayer::controlMoviePlay(int tag) {
    if (tag != playTag) stopMovie();
    else playMovie();
    changePlayButtonImage();
}

void ViewPlayer::changePlayItem(int tag) {
    selectPlayItem(tag, selectIntervalMilliseconds / 1000.0f, false, false);
}

// Moves the selection at once; the item is played when the timer fires, so a run of presses
// loads only the item where it stops.
void ViewPlayer::selectPlayItem(int direction, float seconds, bool withTimer, bool isLoop) {
    clearPlayTimer();
    clearSelectTimer();
    ArrayController& items = outlets_.filelistArrayController;
    const auto count = static_cast<int>(items.arrangedObjects().size());
    if (direction == nextItem) {
        if (items.canSelectNext()) items.selectNext();
        else if (isLoop && count > 0) items.setSelectionIndexes({0});
        else return;
    } else if (direction == previousItem) {
        if (items.canSelectPrevious()) items.selectPrevious();
        else if (isLoop && count > 0) items.setSelectionIndexes({count - 1});
        else return;
    } else {
        return;
    }
    selectTimerWithTimer_ = withTimer;
    selectTimer_.start(milliseconds(seconds));
}

void ViewPlayer::selectItemWithTimer() {
    const std::function<void()>& play = selectTimerWithTimer_ ? viewMain_.playItemWithTimer : viewMain_.playItem;
    if (play) play();
}

void ViewPlayer::playItemWithTimer() { selectPlayItem(nextItem, 0.0f, true, true); }

void ViewPlayer::playRepeatItemWithTimer() { outlets_.moviePlayerView.replayMovie(); }

// Only a movie that reached its end while meant to play goes on; one parked at its end by a
// skip or by going to the end has its current-playing flag cleared.
void ViewPlayer::handleMovieDidEnd() {
    if (!outlets_.moviePlayerView.isCurrentPlaying()) return;
    clearPlayTimer();
    clearSelectTimer();
    const int repeat = prefs::defaultPlayRepeat();
    const float interval = prefs::defaultPlayInterval();
    if (repeat == repeatAll) startPlayTimer(RepeatTarget::nextItem, interval);
    else if (repeat == repeatOne) startPlayTimer(RepeatTarget::sameItem, interval);
}

void ViewPlayer::startPlayTimer(RepeatTarget target, float seconds) {
    playTimerTarget_ = target;
    playTimer_.start(milliseconds(seconds));
}

void ViewPlayer::handleMovieRateDidChanged() {
    clearPlayTimer();
    clearSelectTimer();
    changePlayButtonImage();
    emit stateChanged();
}

void ViewPlayer::handleWindowFullScreenDidChanged() {
    changeFullScreenButtonImage();
    emit stateChanged();
}

void ViewPlayer::windowWillClosePlayer() {
    outlets_.moviePlayerView.deletePlayerView();
    if (outlets_.saveWindowRect) outlets_.saveWindowRect(&outlets_.playerWindow, QString::fromLatin1(playerWindowRectKey));
    emit stateChanged();
}

void ViewPlayer::changeWindowScale(int tag) {
    switch (tag) {
    case halfSize: changePlayerWindowWithScale(0.5f); break;
    case doubleSize: changePlayerWindowWithScale(2.0f); break;
    case tripleSize: changePlayerWindowWithScale(3.0f); break;
    default: changePlayerWindowWithScale(1.0f); break;
    }
}

// The movie at the scale, the bar kept under it, within the available area of the window's
// screen and the window's minimum size; the window keeps its horizontal centre and its top
// where the area leaves room, and is moved into the area where it does not. In full screen
// the window keeps the screen. What sits over the movie (the menu bar) counts with the bar, as
// the window's part that is not movie, and so does the frame a window manager draws around it.
void ViewPlayer::changePlayerWindowWithScale(float scale) {
    FullScreenWindow& window = outlets_.playerWindow;
    const MoviePlayerView& view = outlets_.moviePlayerView;
    if (window.isFullScreen()) return;
    const int viewTop = view.mapTo(&window, QPoint(0, 0)).y();
    const int below = window.height() - (viewTop + view.height());
    const int above = viewTop;
    const QMargins frameMargins = frameMarginsOf(window);

    const platform::movie::MoviePlayback* movie = view.loadedMovie();
    QSizeF size = movie ? QSizeF(movie->naturalSize()) : QSizeF();
    if (!(size.width() > 0 && size.height() > 0)) size = soundOnlySize;
    size *= scale;

    const QScreen* screen = window.screen();
    if (screen) {
        const QRect visible = screen->availableGeometry().marginsRemoved(frameMargins);
        if (size.width() > visible.width()) size *= visible.width() / size.width();
        const qreal room = visible.height() - below - above;
        if (size.height() > room) size *= room / size.height();
    }
    const QSize minimum = window.minimumSize();
    const int width = std::max(static_cast<int>(std::lround(size.width())), minimum.width());
    const int height = std::max(static_cast<int>(std::lround(size.height())), minimum.height() - below - above);

    const QRect current = window.geometry();
    const auto left = static_cast<int>(std::lround(current.x() + (current.width() - width) / 2.0));
    QRect wanted(left, current.top(), width, height + below + above);
    if (screen) wanted = movedInside(wanted, frameMargins, screen->availableGeometry());
    window.setGeometry(wanted);
}

void ViewPlayer::changeFullScreen() { outlets_.playerWindow.changeFullScreen(); }

void ViewPlayer::changeFullScreenWithHideController() { outlets_.playerWindow.changeFullScreenWithHideController(); }

void ViewPlayer::changeTopScreen() {
    outlets_.playerWindow.changeTopScreen();
    emit stateChanged();
}

void ViewPlayer::changeScaleToFit(int tag) {
    prefs::setDefaultBoolValue(tag != scaleToFitOn, QString::fromLatin1(movieKeepAspectKey));
}

// The step is taken in doubles and the result rounded to the volume's resolution, so steps
// land on the values a user reads (0.7, not 0.699999988) and a mute followed by a step up and
// one down comes back to 0 exactly.
void ViewPlayer::changePlayVolume(int tag) {
    double volume = prefs::defaultPlayVolume();
    if (tag == volumeMute) volume = toggledMute(volume);
    else if (tag == volumeUp) volume += volumeStep;
    else if (tag == volumeDown) volume -= volumeStep;
    volume = std::clamp(std::round(volume * volumeResolution) / volumeResolution, 0.0, 1.0);
    prefs::setDefaultFloatValue(static_cast<float>(volume), QString::fromLatin1(playVolumeKey));
}

// Silencing keeps the volume it silenced, which Mute used on silence gives back; silence that no
// mute made gives back the volume a new user starts with.
double ViewPlayer::toggledMute(double volume) {
    if (volume > 0.0) {
        volumeBeforeMute_ = volume;
        return 0.0;
    }
    if (volumeBeforeMute_) return *volumeBeforeMute_;
    return prefs::preferences().registeredValue(playVolumeKey).toReal();
}

void ViewPlayer::createItemThumbsImage() {
    if (!hasImage()) return;
    const QString uniqueId = params_ ? params_->stringValue(keys::uniqueId) : QString();
    const QString title = params_ ? params_->stringValue(keys::title) : QString();
    if (uniqueId.isEmpty()) {
        alertThumbnail(thumbnailAlertMessage, QStringLiteral("UniqueId is not defined."));
        return;
    }
    const auto records = outlets_.tbArrayController.getObjectsWithPred(
        keys::filelist, platform::objectstore::Predicate::equal(keys::uniqueId, uniqueId));
    if (records.empty()) {
        alertThumbnail(thumbnailAlertMessage, QStringLiteral("Item is not found."));
        return;
    }
    if (!thumbsExtension_::checkAndCreateThumbsFolder(&outlets_.alerts)) return;
    if (!hasMovie()) return;

    movieAttributeExtension_::postMovieProcDidChangedNotification(true);
    outlets_.viewProcStatus.initProcStatus(QStringLiteral("Creating Thumbnail"), title, 0, 1);
    QString failure;
    const QImage frame = outlets_.moviePlayerView.currentFrameImage();
    if (frame.isNull()) failure = noFrameMessage;
    else if (!thumbsExtension_::createThumbsImage(frame, uniqueId, false, nullptr)) failure = writeFailedMessage;
    outlets_.viewProcStatus.updateProcStatus(1, title);
    outlets_.viewProcStatus.closeProcStatus(true);
    movieAttributeExtension_::postMovieProcDidChangedNotification(false);
    if (failure.isEmpty()) platform::NotificationCenter::defaultCenter().post(itemInfoDidChangedNotification, nullptr);
    else alertThumbnail(failure, QString());
}

void ViewPlayer::alertThumbnail(const QString& message, const QString& information) {
    dialogExtension_::displayMessage(outlets_.alerts, this, QStringLiteral("alert"), message, information,
                                     QStringLiteral("Cancel"));
}

void ViewPlayer::openPlayerWindow() { makeKeyAndOrderFront(); }

void ViewPlayer::orderFrontPlayerWindow() { orderFront(); }

// Previous and next too: before anything was played, the window has no place in the list.
void ViewPlayer::changeControlButtonEnable() {
    const bool loaded = hasMovie();
    for (QWidget* control :
         std::initializer_list<QWidget*>{controls_.btnPlay, controls_.btnPrev, controls_.btnNext, controls_.btnController,
                                         controls_.btnFullScreen, controls_.sliderPlayVolume})
        control->setEnabled(loaded);
}

void ViewPlayer::changePlayButtonImage() {
    const bool continuing = isContinuePlaying();
    showImageNamed(controls_.btnPlay, continuing ? QStringLiteral("btn_ctrl_stop") : QStringLiteral("btn_ctrl_play"));
    controls_.btnPlay->setProperty("tag", continuing ? stopTag : playTag);
}

void ViewPlayer::changeFullScreenButtonImage() {
    showImageNamed(controls_.btnFullScreen, outlets_.playerWindow.isFullScreen() ? QStringLiteral("btn_window_full_off")
                                                                                 : QStringLiteral("btn_window_full_on"));
}

// The busy indicator turns while an item loads.
void ViewPlayer::handleMovieLoadStatusChanged(int status) {
    QProgressBar* indicator = controls_.indProc;
    if (status == loadStarted) {
        indicator->setRange(0, 0);
        indicator->show();
        indicator->repaint();
    } else {
        indicator->hide();
    }
}

void ViewPlayer::setWindowTitle(const QString& title) { outlets_.playerWindow.setPlainWindowTitle(title); }

bool ViewPlayer::isVisiblePlayerWindow() const {
    return outlets_.playerWindow.isVisible() && !outlets_.playerWindow.isMinimized();
}

bool ViewPlayer::isTopScreenPlayerWindow() const { return outlets_.playerWindow.isTopScreen(); }

bool ViewPlayer::isMainPlayerWindow() const {
    const FullScreenWindow& window = outlets_.playerWindow;
    return outlets_.mainWindowTracker.mainWindow() == &window ||
           (isVisiblePlayerWindow() && window.level() == FullScreenWindow::WindowLevel::modalPanel);
}

bool ViewPlayer::isAvailable() const { return outlets_.moviePlayerView.isAvailable(); }

bool ViewPlayer::isPlaying() const { return hasMovie() && outlets_.moviePlayerView.isPlaying(); }

bool ViewPlayer::isContinuePlaying() const { return outlets_.moviePlayerView.isContinuePlaying(); }

bool ViewPlayer::hasMovie() const { return outlets_.moviePlayerView.hasMovie(); }

bool ViewPlayer::hasDuration() const { return outlets_.moviePlayerView.hasDuration(); }

bool ViewPlayer::hasImage() const { return outlets_.moviePlayerView.hasImage(); }

bool ViewPlayer::canCreateImage() const { return hasMovie() && hasImage() && isAvailable(); }

bool ViewPlayer::canChangeImageScale() const { return hasMovie() && isMainPlayerWindow(); }

}  // namespace cinebrook
