/*
 * Drives the player's control panel, keeping its buttons, seek slider, time label and title in
 * step with the movie in the player view. The constructor ties seekTimer_ to updateSeekTimeStatus.
 * awakeFromNib restores the panel's position, sets up its controls, connects their actions and
 * subscribes to movie, full-screen and window notifications. setPlayController runs for each
 * loaded record, or for null, and resets the slider range, seek buttons, total time and title.
 * Only startSeekTimer starts the timer, and only for a movie that has a duration and is playing;
 * rate changes start or stop it. Button tags choose the action, and the play button's tag switches
 * between playTag and stopTag along with its image.
 */
#include "ViewPlayController.h"

#include "ArrayController.h"
#include "ControlSlider.h"
#include "ControllerWindow.h"
#include "ConvertExtension.h"
#include "FullScreenWindow.h"
#include "MainWindowTracker.h"
#include "MoviePlayback.h"
#include "MoviePlayerView.h"
#include "PlayerButtonImage.h"
#include "RecordKeys.h"
#include "RoundedView.h"
#include "UserDefaultsExtension.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace cinebrook {

namespace {

namespace keys = recordKeys;

const QString noTimeText = QStringLiteral("--");
const QString noMovieTitle = QStringLiteral("No Movie");

// Buttons carry their command as a "tag" property; a button without that property reads as 0.
int tagOf(const QWidget* control) { return control->property("tag").toInt(); }

// Stores the name of the shown image in the property imageName next to the icon.
void showImageNamed(QPushButton* button, const QString& imageName) {
    button->setIcon(playerButtonImage(imageName));
    button->setProperty("imageName", imageName);
}

// Movie time values on an integer slider: 600 a second reach past 900 hours.
int sliderValue(std::int64_t timeValue) {
    // Clamped to 0..INT_MAX. A negative time gives 0, and a value above 2147483647 (about 994
    // hours at 600 a second) leaves the knob at the maximum.
    return static_cast<int>(std::clamp<std::int64_t>(timeValue, 0, std::numeric_limits<int>::max()));
}

}  // namespace

ViewPlayController::ViewPlayController(const Outlets& outlets, const Controls& controls, QObject* parent)
    : QObject(parent), outlets_(outlets), controls_(controls) {
    seekTimer_.setInterval(seekTimerMilliseconds);
    // The timer runs with the interval seekTimerMilliseconds.
    connect(&seekTimer_, &QTimer::timeout, this, &ViewPlayController::updateSeekTimeStatus);
}

ViewPlayController::~ViewPlayController() {
    for (const auto token : notificationTokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
    clearSeekTimer();
}

void ViewPlayController::awakeFromNib() {
    // The panel's position is restored only when a callback was supplied.
    if (outlets_.setWindowPosition)
        outlets_.setWindowPosition(&outlets_.controllerWindow, QString::fromLatin1(controllerWindowRectKey));
    clearSeekTimer();
    totalTimeString_.clear();
    // No panel control takes keyboard focus, so space reaches the play button's shortcut instead
    // of clicking whichever control has focus.
    for (QWidget* control : std::initializer_list<QWidget*>{
             controls_.btnPlay, controls_.btnPrev, controls_.btnNext, controls_.btnChapter, controls_.btnGallery,
             controls_.btnFullScreen, controls_.btnClose, controls_.btnSeekPrev, controls_.btnSeekNext,
             controls_.btnSeekEnd, controls_.btnSeekStart, controls_.sliderSeekTime, controls_.sliderPlayVolume})
        control->setFocusPolicy(Qt::NoFocus);
    changeControlButtonEnable();
    changePlayButtonImage();
    changeFullScreenButtonImage();
    // Starts with no record: the title reads "No Movie", and the slider, seek buttons and times
    // follow what the player view reports.
    setPlayController(nullptr);
    controls_.btnPlay->setShortcut(QKeySequence(Qt::Key_Space));
    connectActions();
    observeNotifications();
}

// The actions and tags that the panel's controls send.
void ViewPlayController::connectActions() {
    const auto onClick = [this](QPushButton* button, void (ViewPlayController::*action)(int)) {
        // The tag is read when the button is clicked, not when it is connected. This lets pairs of
        // buttons share one action, and it lets the play button pick up the tag that
        // changePlayButtonImage set last.
        connect(button, &QPushButton::clicked, this, [this, button, action] { (this->*action)(tagOf(button)); });
    };
    onClick(controls_.btnPlay, &ViewPlayController::controlMoviePlay);
    onClick(controls_.btnPrev, &ViewPlayController::changePlayItem);
    onClick(controls_.btnNext, &ViewPlayController::changePlayItem);
    onClick(controls_.btnSeekPrev, &ViewPlayController::skipMovieTime);
    onClick(controls_.btnSeekNext, &ViewPlayController::skipMovieTime);
    onClick(controls_.btnSeekStart, &ViewPlayController::gotoMovieTime);
    onClick(controls_.btnSeekEnd, &ViewPlayController::gotoMovieTime);
    connect(controls_.btnFullScreen, &QPushButton::clicked, this, &ViewPlayController::changeFullScreen);
    connect(controls_.btnClose, &QPushButton::clicked, this, &ViewPlayController::closeControllerWindow);
    // The slider's value goes to the player view in the time-value units that sliderValue filled
    // it with, not in seconds.
    connect(controls_.sliderSeekTime, &ControlSlider::valueChanged, this, &ViewPlayController::seekMovieTime);
}

void ViewPlayController::observeNotifications() {
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto call = [this](void (ViewPlayController::*handler)()) {
        return [this, handler](const platform::Notification&) { (this->*handler)(); };
    };
    notificationTokens_.push_back(center.addObserver(MoviePlayerView::movieRateDidChangedNotification, nullptr,
                                                     call(&ViewPlayController::handleMovieRateDidChanged)));
    notificationTokens_.push_back(center.addObserver(MoviePlayerView::movieFrameDidChangedNotification, nullptr,
                                                     call(&ViewPlayController::updateSeekTimeStatus)));
    notificationTokens_.push_back(center.addObserver(FullScreenWindow::windowFullScreenDidChangedNotification, nullptr,
                                                     call(&ViewPlayController::changeFullScreenButtonImage)));
    notificationTokens_.push_back(center.addObserver(MoviePlayerView::windowMouseDidMovedNotification, nullptr,
                                                     call(&ViewPlayController::handleWindowMouseDidMoved)));
    // Closing the panel stops the timer and saves its position; closing the player disables the
    // full-screen button; a change of main window can enable it again.
    connect(&outlets_.controllerWindow, &ControllerWindow::windowWillClose, this,
            &ViewPlayController::windowWillCloseController);
    connect(&outlets_.playerWindow, &FullScreenWindow::windowWillClose, this, &ViewPlayController::windowWillClosePlayer);
    connect(&outlets_.mainWindowTracker, &MainWindowTracker::mainWindowChanged, this,
            &ViewPlayController::windowDidBecomeMainPlayer);
}

void ViewPlayController::setPlayController(const ObjectRef& record) {
    initSeekSlider();
    initSeekButton();
    initTotalTimeString();
    updateSeekTimeStatus();
    changeControlButtonEnable();
    // The title comes from the record's title, or is "No Movie" for null.
    setWindowTitle(record ? record->stringValue(keys::title) : noMovieTitle);
    // The timer starts only while the panel is shown; otherwise openControllerWindow starts it
    // later.
    if (isVisibleControllerWindow()) startSeekTimer();
}

void ViewPlayController::openControllerWindow() {
    outlets_.roundedView.setViewAttr(openedAlphaValue, openedRadius);
    outlets_.controllerWindow.open();
    startSeekTimer();
}

void ViewPlayController::closeControllerWindow() { outlets_.controllerWindow.close(); }

void ViewPlayController::changeControllerWindow() {
    if (isVisibleControllerWindow()) closeControllerWindow();
    else openControllerWindow();
}

// Where no window manager keeps the panel above the player, the panel comes forward again.
void ViewPlayController::openPlayerWindow() {
    outlets_.viewPlayer.openPlayerWindow();
    if (isVisibleControllerWindow()) outlets_.controllerWindow.raise();
}

void ViewPlayController::changeFullScreen() {
    openPlayerWindow();
    outlets_.viewPlayer.changeFullScreen();
}

void ViewPlayController::controlMoviePlay(int tag) {
    outlets_.viewPlayer.controlMoviePlay(tag);
    changePlayButtonImage();
    // After play starts, the player window is brought forward unless it is already the main
    // window; stop leaves the windows as they are.
    if (tag == ViewPlayer::playTag && outlets_.mainWindowTracker.mainWindow() != &outlets_.playerWindow) openPlayerWindow();
}

void ViewPlayController::changePlayItem(int tag) { outlets_.viewPlayer.changePlayItem(tag); }

void ViewPlayController::seekMovieTime(int value) { outlets_.moviePlayerView.setMovieCurrentTime(static_cast<double>(value)); }

void ViewPlayController::skipMovieTime(int tag) {
    // Both directions use the same interval; any tag other than skipBack or skipForward does
    // nothing.
    const float interval = userDefaultsExtension_::defaultSkipInterval();
    if (tag == skipBack) outlets_.moviePlayerView.skipMovieTime(-interval);
    else if (tag == skipForward) outlets_.moviePlayerView.skipMovieTime(interval);
}

void ViewPlayController::gotoMovieTime(int tag) {
    if (tag == gotoStart) outlets_.moviePlayerView.gotoMovieTime(MoviePlayerView::movieStart);
    else if (tag == gotoEnd) outlets_.moviePlayerView.gotoMovieTime(MoviePlayerView::movieEnd);
}

// The time as it is now, then ticks only while there is something to follow: a movie with a
// duration that plays.
void ViewPlayController::startSeekTimer() {
    // Any earlier run is cleared first so that runs never stack, and the label is brought up to
    // date at once rather than one tick later.
    clearSeekTimer();
    updateSeekTimeStatus();
    if (hasDuration() && isPlaying()) seekTimer_.start();
}

// The knob the user holds is left where the user put it.
void ViewPlayController::updateSeekTimeStatus() {
    QString elapsed = noTimeText;
    int position = 0;
    if (hasDuration()) {
        const platform::movie::MovieTime now = movie()->currentTime();
        // The text uses whole seconds truncated to an int, while the knob uses the raw time value
        // clamped by sliderValue. Without a duration, the label shows "--" and the knob is at 0.
        elapsed = convertExtension_::convertTimeToString(static_cast<int>(now.wholeSeconds()));
        position = sliderValue(now.value);
    }
    if (!controls_.sliderSeekTime->isSliderDown()) controls_.sliderSeekTime->setValueQuietly(position);
    // For example, "--" / "--" without a duration. The total comes from initTotalTimeString, so
    // setPlayController must have run for the current movie.
    controls_.txtSeekTime->setText(QStringLiteral("%1 / %2").arg(elapsed, totalTimeString_));
}

void ViewPlayController::initSeekSlider() {
    // Without a duration the range is 0..0, which pins the knob at 0.
    controls_.sliderSeekTime->setRangeQuietly(0, hasDuration() ? sliderValue(movie()->duration().value) : 0);
}

void ViewPlayController::initSeekButton() {
    const bool enabled = hasDuration();
    for (QPushButton* button : {controls_.btnSeekNext, controls_.btnSeekPrev, controls_.btnSeekStart, controls_.btnSeekEnd})
        button->setEnabled(enabled);
}

void ViewPlayController::initTotalTimeString() {
    totalTimeString_ = hasDuration()
                           ? convertExtension_::convertTimeToString(static_cast<int>(movie()->duration().wholeSeconds()))
                           : noTimeText;
}

void ViewPlayController::changeControlButtonEnable() {
    const bool loaded = hasMovie();
    for (QWidget* control : std::initializer_list<QWidget*>{controls_.btnPlay, controls_.btnChapter, controls_.btnFullScreen,
                                                            controls_.sliderSeekTime, controls_.sliderPlayVolume})
        control->setEnabled(loaded);
    // Prev and next depend on whether the file list can move, not on whether a movie is loaded.
    controls_.btnNext->setEnabled(outlets_.filelistArrayController.canSelectNext());
    controls_.btnPrev->setEnabled(outlets_.filelistArrayController.canSelectPrevious());
}

void ViewPlayController::changePlayButtonImage() {
    const bool continuing = isContinuePlaying();
    showImageNamed(controls_.btnPlay, continuing ? QStringLiteral("hud_btn_stop") : QStringLiteral("hud_btn_play"));
    // While playback continues, the button shows stop and sends stopTag; otherwise it shows play
    // and sends playTag.
    controls_.btnPlay->setProperty("tag", continuing ? ViewPlayer::stopTag : ViewPlayer::playTag);
}

void ViewPlayController::changeFullScreenButtonImage() {
    showImageNamed(controls_.btnFullScreen,
                   isFullScreenPlayerWindow() ? QStringLiteral("hud_btn_full_off") : QStringLiteral("hud_btn_full_on"));
}

void ViewPlayController::setWindowTitle(const QString& title) { controls_.txtTitle->setText(title); }

void ViewPlayController::handleMovieRateDidChanged() {
    if (isPlaying()) {
        // Playback resumes ticking only while the panel is shown; any stop ends the ticks.
        if (isVisibleControllerWindow()) startSeekTimer();
    } else {
        clearSeekTimer();
        updateSeekTimeStatus();  // where it stopped, the end included
    }
    changePlayButtonImage();
}

void ViewPlayController::handleWindowMouseDidMoved() {
    // Mouse movement over the player reveals a hidden panel.
    if (!isVisibleControllerWindow()) openControllerWindow();
}

void ViewPlayController::windowWillCloseController() {
    clearSeekTimer();
    // The position is saved only when a callback was supplied.
    if (outlets_.saveWindowRect)
        outlets_.saveWindowRect(&outlets_.controllerWindow, QString::fromLatin1(controllerWindowRectKey));
}

// Stays disabled until windowDidBecomeMainPlayer sees the player become the main window with a
// movie loaded.
void ViewPlayController::windowWillClosePlayer() { controls_.btnFullScreen->setEnabled(false); }

void ViewPlayController::windowDidBecomeMainPlayer() {
    if (outlets_.mainWindowTracker.mainWindow() == &outlets_.playerWindow && hasMovie())
        controls_.btnFullScreen->setEnabled(true);
}

bool ViewPlayController::isMainControllerWindow() const {
    return outlets_.mainWindowTracker.mainWindow() == &outlets_.controllerWindow;
}

bool ViewPlayController::isVisibleControllerWindow() const { return outlets_.controllerWindow.isVisible(); }

bool ViewPlayController::isFullScreenPlayerWindow() const { return outlets_.playerWindow.isFullScreen(); }

platform::movie::MoviePlayback* ViewPlayController::movie() const { return outlets_.moviePlayerView.loadedMovie(); }

bool ViewPlayController::hasMovie() const { return outlets_.moviePlayerView.hasMovie(); }

bool ViewPlayController::hasDuration() const { return outlets_.moviePlayerView.hasDuration(); }

bool ViewPlayController::isPlaying() const { return outlets_.moviePlayerView.isPlaying(); }

bool ViewPlayController::isContinuePlaying() const { return outlets_.moviePlayerView.isContinuePlaying(); }

}  // namespace cinebrook
