/*
 * Plays one movie in a render widget and reports its changes through the notification center.
 * setPlayerView opens the record's file, or a placeholder picture when it cannot, and hands the
 * widget the new playback before the old one goes. Play state lives in two flags:
 * isCurrentPlaying_ says the movie is meant to play, so repeat can carry on after it stops at its
 * end; isBeforeProcPlaying_ saves the state across a background process. Volume and aspect follow
 * the preferences, and notifications from other threads are passed to the view's own thread. Keys
 * skip or jump, wheel notches step frames, and in full screen mouse moves are reported.
 */
#include "MoviePlayerView.h"

#include "Defaults.h"
#include "FileAttributeExtension.h"
#include "MovieAttributeExtension.h"
#include "FullScreenWindow.h"
#include "UserDefaultsExtension.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace cinebrook {

namespace {

using platform::movie::MoviePlayback;
using platform::movie::MovieTime;

constexpr const char* playVolumeKey = "optPlayVolume";
constexpr const char* movieKeepAspectKey = "optMovieKeepAspect";
constexpr const char* movieProcDidStartedNotification = "movieProcDidStarted";
constexpr const char* movieProcDidStoppedNotification = "movieProcDidStopped";
// The result of checkFileExist that passes the file test in openMovie; any other result is treated
// as no file.
constexpr int fileExistsAsFile = 1;
// Mouse movement in full screen smaller than this, in whole points, is no movement.
constexpr int mouseMoveThreshold = 2;

// A time value as a 64-bit count, truncated; a value beyond range stands at the nearer end.
std::int64_t truncatedTimeValue(double value)
{
    if (std::isnan(value))
        return 0;
    // Just below the largest 64-bit value, so the cast after clamping stays in range: 1e20 becomes
    // 9.2e18 and NaN becomes 0.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(value, -limit, limit));
}

}  // namespace

MoviePlayerView::MoviePlayerView(QWidget* parent) : MovieRenderWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The constructor runs the set-up itself, so the view hears notifications and preference
    // changes from the moment it is made.
    awakeFromNib();
}

MoviePlayerView::~MoviePlayerView()
{
    // Observers are removed first so that no callback reaches a view being destroyed; the widget
    // then lets go of the movie before the playback it points into is freed.
    for (const auto token : notificationTokens_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    for (const auto token : preferenceTokens_)
        userDefaultsExtension_::preferences().removeObserver(token);
    setMovie(nullptr);
    movie_.reset();
}

void MoviePlayerView::awakeFromNib()
{
    playRate_ = 1.0f;
    isCurrentPlaying_ = false;
    isBeforeProcPlaying_ = false;
    isAvailable_ = false;
    setMovieVolume(userDefaultsExtension_::defaultPlayVolume());
    setMovieAspectRatio(userDefaultsExtension_::defaultMovieKeepAspect());
    observeNotifications();
    observePreferences();
}

// Observers may hear a notification on another thread; the view changes only on its own.
void MoviePlayerView::observeNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Wraps a member handler so it runs at once on the view's thread and is queued to it from any
    // other; queued calls are tied to this view as their context.
    const auto onViewThread = [this](void (MoviePlayerView::*handler)()) {
        return [this, handler](const platform::Notification&) {
            if (QThread::currentThread() == thread())
                (this->*handler)();
            else
                QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection);
        };
    };
    notificationTokens_.push_back(center.addObserver(movieProcDidStartedNotification, nullptr,
                                                     onViewThread(&MoviePlayerView::movieProcDidStart)));
    notificationTokens_.push_back(center.addObserver(movieProcDidStoppedNotification, nullptr,
                                                     onViewThread(&MoviePlayerView::movieProcDidStop)));
    notificationTokens_.push_back(center.addObserver(windowFullScreenDidChangedNotification, nullptr,
                                                     onViewThread(&MoviePlayerView::windowFullScreenDidChange)));
}

void MoviePlayerView::observePreferences()
{
    auto& preferences = userDefaultsExtension_::preferences();
    // The same thread switch for preference changes; the key and value are ignored and the current
    // preference is read again.
    const auto onViewThread = [this](auto apply) {
        return [this, apply](const std::string&, const platform::plist::Value&) {
            if (QThread::currentThread() == thread())
                apply();
            else
                QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
        };
    };
    preferenceTokens_.push_back(preferences.addObserver(
        playVolumeKey, onViewThread([this] { setMovieVolume(userDefaultsExtension_::defaultPlayVolume()); })));
    preferenceTokens_.push_back(preferences.addObserver(
        movieKeepAspectKey,
        onViewThread([this] { setMovieAspectRatio(userDefaultsExtension_::defaultMovieKeepAspect()); })));
}

std::unique_ptr<MoviePlayback> MoviePlayerView::openMovie(const ObjectRef& record) const
{
    // A null record, an empty path or a path that fails the file check gives no playback, and
    // setPlayerView then uses the placeholder.
    if (!record)
        return nullptr;
    const QString path = record->value(u"filePath").toString();
    if (path.isEmpty() || fileAttributeExtension_::checkFileExist(path) != fileExistsAsFile)
        return nullptr;
    std::string reason;
    // The failure text filled in by open is not used further.
    return MoviePlayback::open(path.toStdString(), movieOutputs_, reason);
}

bool MoviePlayerView::setPlayerView(const ObjectRef& record, bool isPlay)
{
    // The old movie is stopped before the new one is opened.
    setMoviePlay(false);
    std::unique_ptr<MoviePlayback> movie = openMovie(record);
    const bool opened = movie != nullptr;
    // With no file the view still gets a playback, a still picture, so movie_ is not null after
    // this call.
    if (!opened)
        movie = MoviePlayback::placeholder(QImage(QStringLiteral(":/images/image_nomovie.png")));
    // Both signals are connected on every new playback; end of play is posted so listeners such as
    // repeat can act.
    connect(movie.get(), &MoviePlayback::rateChanged, this, &MoviePlayerView::movieRateDidChange);
    connect(movie.get(), &MoviePlayback::reachedEnd, this, [this] { post(movieDidEndNotification); });
    // The view lets go of the old movie's picture before the old movie goes.
    setMovie(movie.get());
    movie_ = std::move(movie);
    // The earlier volume call reached the old movie, so the preference volume is applied again to
    // the new one.
    setMovieVolume(userDefaultsExtension_::defaultPlayVolume());
    isAvailable_ = opened;
    if (opened)
        setMoviePlay(isPlay);
    update();
    // Reports true whether the file opened or not; isAvailable_ tells which.
    return true;
}

void MoviePlayerView::deletePlayerView()
{
    setMoviePlay(false);
}

// Playing a movie that stands at its end would play nothing: it starts again from the start.
// The placeholder never plays, so it is never meant to be playing either.
void MoviePlayerView::setMoviePlay(bool isPlay)
{
    if (!movie_)
        return;
    isCurrentPlaying_ = isPlay && !movie_->isPlaceholder();
    if (!isPlay) {
        movie_->stop();
        return;
    }
    // Played from its end the movie would stop at once, so it first goes back to time 0.
    if (isEndFrame())
        movie_->setCurrentTime(MovieTime::fromValue(0));
    // Starting is done by giving the playback the stored rate rather than a fixed 1.
    movie_->setRate(playRate_);
}

void MoviePlayerView::replayMovie()
{
    if (!movie_)
        return;
    movie_->setCurrentTime(MovieTime::fromValue(0));
    setMoviePlay(true);
}

void MoviePlayerView::setMovieRate(float rate)
{
    playRate_ = rate;
    // While paused only the stored rate changes, and setMoviePlay uses it at the next start.
    if (isPlaying())
        setMoviePlay(true);
}

void MoviePlayerView::setMovieVolume(float volume)
{
    if (movie_)
        movie_->setVolume(volume);
}

void MoviePlayerView::setMovieAspectRatio(bool keepsAspect)
{
    setKeepsAspect(keepsAspect);
}

// Uses the duration's time scale; it reads movie_ without checking, so callers check it first.
void MoviePlayerView::setMovieTimeValue(std::int64_t value, std::uint32_t flags)
{
    const MovieTime duration = movie_->duration();
    movie_->setCurrentTime(MovieTime{value, duration.scale, flags});
}

void MoviePlayerView::setMovieCurrentTime(double value)
{
    if (!movie_)
        return;
    setMovieTimeValue(truncatedTimeValue(value), 0);
    post(movieFrameDidChangedNotification);
}

void MoviePlayerView::setMovieCurrentTimeWithSecond(float sec)
{
    if (!movie_)
        return;
    // Seconds become time units with the movie's scale: 2.5 s at scale 600 gives 1500.
    setMovieCurrentTime(sec * static_cast<float>(movie_->duration().scale));
}

// From the current time cut to whole seconds: back 5 from 10.9 s lands on 5.0 s.
void MoviePlayerView::skipMovieTime(float sec)
{
    if (!movie_)
        return;
    const MovieTime current = movie_->currentTime();
    const MovieTime duration = movie_->duration();
    const auto wholeSeconds = static_cast<float>(current.wholeSeconds());
    std::int64_t target = truncatedTimeValue((wholeSeconds + sec) * static_cast<float>(duration.scale));
    // Skipping at or past the end stops play and stands at the end: from 10.9 s forward 5 in a 15
    // s movie gives 15 s, the duration, so play stops there.
    if (target >= duration.value) {
        isCurrentPlaying_ = false;
        movie_->stop();
        target = duration.value;
    }
    if (target < 0)
        target = 0;
    setMovieTimeValue(target, current.flags);
    post(movieFrameDidChangedNotification);
}

void MoviePlayerView::gotoMovieTime(int where)
{
    // Going to the end clears the play flag even with no movie; the start needs no check here
    // because setMovieCurrentTime makes it.
    if (where == movieEnd) {
        isCurrentPlaying_ = false;
        if (!movie_)
            return;
        movie_->stop();
        setMovieCurrentTime(static_cast<double>(movie_->duration().value));
        return;
    }
    setMovieCurrentTime(0.0);
}

bool MoviePlayerView::hasImage() const
{
    // The placeholder or an audio-only file may have no natural size; either side at 0 counts as
    // no picture.
    return movie_ && movie_->naturalSize().width() > 0 && movie_->naturalSize().height() > 0;
}

bool MoviePlayerView::hasDuration() const
{
    // A duration under one whole second counts as no duration.
    return movie_ && movie_->duration().wholeSeconds() > 0;
}

bool MoviePlayerView::isPlaying() const
{
    return movie_ && movie_->rate() != 0.0f;
}

bool MoviePlayerView::isContinuePlaying() const
{
    // After play stops by itself at the end, the flag survives, so with repeat on the view still
    // counts as playing.
    return isPlaying() || (userDefaultsExtension_::defaultPlayRepeat() != 0 && isCurrentPlaying_);
}

bool MoviePlayerView::isEndFrame() const
{
    // No movie counts as standing at the end.
    return !movie_ || platform::movie::compareMovieTimes(movie_->currentTime(), movie_->duration()) == 0;
}

int MoviePlayerView::movieCurrentTimeSec() const
{
    return movie_ ? static_cast<int>(movie_->currentTime().wholeSeconds()) : 0;
}

QImage MoviePlayerView::currentFrameImage() const
{
    if (!movie_)
        return {};
    const platform::movie::MovieTime now = movie_->currentTime();
    // Time in seconds is value over scale; a scale of 0 gives 0 s instead of dividing by zero.
    return frameImageAtTime(now.scale > 0 ? static_cast<float>(static_cast<double>(now.value) / now.scale) : 0.0f);
}

// The file's frames come at its coded size; the movie is shown at its natural one.
QImage MoviePlayerView::frameImageAtTime(float sec) const
{
    if (!movie_ || !movie_->file())
        return {};
    const QImage frame = movieAttributeExtension_::createMovieFrameImageAtTime(*movie_->file(), sec);
    const QSize natural = movie_->naturalSize();
    // A null frame, one already at the natural size or an empty natural size is returned unscaled.
    if (frame.isNull() || frame.size() == natural || natural.isEmpty())
        return frame;
    return frame.scaled(natural, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A movie that stopped by itself at its end keeps the flag; one stopped any other way clears it.
void MoviePlayerView::movieRateDidChange()
{
    if (!isEndFrame())
        isCurrentPlaying_ = isPlaying();
    // A forward rate other than the chosen one is set back to the chosen rate, so play keeps the
    // rate picked in the menu.
    if (movie_ && movie_->rate() > 0.0f && movie_->rate() != playRate_)
        movie_->setRate(playRate_);
    post(movieRateDidChangedNotification);
}

void MoviePlayerView::movieProcDidStart()
{
    // A background process pauses play and remembers whether it was playing.
    isBeforeProcPlaying_ = isPlaying();
    setMoviePlay(false);
}

void MoviePlayerView::movieProcDidStop()
{
    // When the process ends, play resumes only if it was playing before and the movie is not at
    // its end.
    setMoviePlay(isEndFrame() ? false : isBeforeProcPlaying_);
}

// The player window's own full-screen state is the one its notifications report.
void MoviePlayerView::windowFullScreenDidChange()
{
    // The stored position is dropped so the first move after the change sets a new base and posts
    // nothing.
    lastMousePosition_.reset();
    const auto* playerWindow = qobject_cast<const FullScreenWindow*>(window());
    if (playerWindow ? playerWindow->isFullScreen() : window()->isFullScreen()) {
        setMouseTracking(true);
        // Tracking only in full screen keeps mouse moves from being reported in a window; the
        // focus lets the arrow keys reach the view.
        setFocus(Qt::OtherFocusReason);
    } else {
        setMouseTracking(false);
    }
}

void MoviePlayerView::post(const char* name)
{
    platform::NotificationCenter::defaultCenter().post(name, this);
}

void MoviePlayerView::keyPressEvent(QKeyEvent* event)
{
    const bool withShift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Left:
        // Left skips back by the preference interval; with Shift it goes to the start. Right does
        // the same forward and to the end.
        withShift ? gotoMovieTime(movieStart) : skipMovieTime(-userDefaultsExtension_::defaultSkipInterval());
        return;
    case Qt::Key_Right:
        withShift ? gotoMovieTime(movieEnd) : skipMovieTime(userDefaultsExtension_::defaultSkipInterval());
        return;
    case Qt::Key_Up:
    // Up and Down are taken here so they do not reach the base widget.
    case Qt::Key_Down:
        return;
    default:
        MovieRenderWidget::keyPressEvent(event);
    }
}

// Whole notches step one frame each, down forward and up back.
void MoviePlayerView::wheelEvent(QWheelEvent* event)
{
    if (!WheelNotchCounter::hasVerticalMovement(*event))
        return;
    // The frame notice is posted for any vertical wheel movement, even one that does not yet add
    // up to a notch.
    post(movieFrameDidChangedNotification);
    const int notches = wheelNotches_.addNotches(*event);
    if (notches != 0 && movie_)
        movie_->stepFrames(-notches);
}

void MoviePlayerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!hasMouseTracking()) {
        MovieRenderWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF position = event->globalPosition();
    if (lastMousePosition_) {
        const auto deltaX = static_cast<int>(position.x() - lastMousePosition_->x());
        const auto deltaY = static_cast<int>(position.y() - lastMousePosition_->y());
        // A move counts only past two points on either axis: 3 points across posts, 2 does not.
        if (std::abs(deltaX) > mouseMoveThreshold || std::abs(deltaY) > mouseMoveThreshold)
            post(windowMouseDidMovedNotification);
    }
    lastMousePosition_ = position;
}

void MoviePlayerView::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a context menu set the event is left as it is.
    if (cmMovieView_ != nullptr)
        cmMovieView_->popup(event->globalPos());
}

}  // namespace cinebrook
