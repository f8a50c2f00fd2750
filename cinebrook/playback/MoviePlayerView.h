#pragma once

#include "ManagedObject.h"
#include "MoviePlayback.h"
#include "MovieRenderWidget.h"
#include "NotificationCenter.h"
#include "WheelNotchCounter.h"

#include <QImage>
#include <QPointF>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace cinebrook {

// The view in the player window that shows and plays the current item's movie. It keeps what
// playing means to the program apart from the movie's momentary state: the user's wish to
// play (the current-playing flag), the chosen rate across items, volume and shape from the
// preferences. It re-posts the movie's end and rate changes under the program's own names,
// posts "movieFrameDidChanged" after every move in time and, in full screen,
// "windowMouseDidMoved". Files that cannot be played show the "image_nomovie" picture.
// Main thread only.
class MoviePlayerView : public platform::movie::MovieRenderWidget {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    static constexpr const char* movieDidEndNotification = "movieDidEnd";
    static constexpr const char* movieRateDidChangedNotification = "movieRateDidChanged";
    static constexpr const char* movieFrameDidChangedNotification = "movieFrameDidChanged";
    static constexpr const char* windowMouseDidMovedNotification = "windowMouseDidMoved";
    static constexpr const char* windowFullScreenDidChangedNotification = "windowFullScreenDidChanged";

    // Where gotoMovieTime goes.
    static constexpr int movieStart = 0;
    static constexpr int movieEnd = 1;

    explicit MoviePlayerView(QWidget* parent = nullptr);
    ~MoviePlayerView() override;
    MoviePlayerView(const MoviePlayerView&) = delete;
    MoviePlayerView& operator=(const MoviePlayerView&) = delete;

    // The context menu shown for a right click (owned by whoever built it).
    void setCmMovieView(QMenu* menu) { cmMovieView_ = menu; }
    QMenu* cmMovieView() const { return cmMovieView_; }
    // Where the movies' sound and picture go; tests use mpv's null outputs.
    void setMovieOutputs(const platform::movie::MovieOutputs& outputs) { movieOutputs_ = outputs; }
    // The movie loaded last (the placeholder counts); nothing before the first load.
    platform::movie::MoviePlayback* loadedMovie() const { return movie_.get(); }

    // Loading and playing.
    bool setPlayerView(const ObjectRef& record, bool isPlay);
    void deletePlayerView();
    void setMoviePlay(bool isPlay);
    void replayMovie();
    void setMovieRate(float rate);
    void setMovieVolume(float volume);
    void setMovieAspectRatio(bool keepsAspect);

    // Positioning; times in units of the movie's time scale.
    void setMovieCurrentTime(double value);
    void setMovieCurrentTimeWithSecond(float sec);
    void skipMovieTime(float sec);
    void gotoMovieTime(int where);

    // Queries.
    bool hasMovie() const { return movie_ != nullptr; }
    bool hasImage() const;
    bool hasDuration() const;
    bool isPlaying() const;
    bool isContinuePlaying() const;
    bool isEndFrame() const;
    int movieCurrentTimeSec() const;

    // Frames of the loaded movie's file at its natural size (the last frame past the end); null
    // without a movie or a picture.
    QImage currentFrameImage() const;
    QImage frameImageAtTime(float sec) const;

    bool isCurrentPlaying() const { return isCurrentPlaying_; }
    void setIsCurrentPlaying(bool isCurrentPlaying) { isCurrentPlaying_ = isCurrentPlaying; }
    bool isBeforeProcPlaying() const { return isBeforeProcPlaying_; }
    void setIsBeforeProcPlaying(bool isBeforeProcPlaying) { isBeforeProcPlaying_ = isBeforeProcPlaying; }
    bool isAvailable() const { return isAvailable_; }
    void setIsAvailable(bool isAvailable) { isAvailable_ = isAvailable; }
    float playRate() const { return playRate_; }
    void setPlayRate(float rate) { playRate_ = rate; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void awakeFromNib();
    void observeNotifications();
    void observePreferences();
    std::unique_ptr<platform::movie::MoviePlayback> openMovie(const ObjectRef& record) const;
    void movieRateDidChange();
    void movieProcDidStart();
    void movieProcDidStop();
    void windowFullScreenDidChange();
    void post(const char* name);
    void setMovieTimeValue(std::int64_t value, std::uint32_t flags);

    QMenu* cmMovieView_ = nullptr;
    float playRate_ = 1.0f;
    bool isCurrentPlaying_ = false;
    bool isBeforeProcPlaying_ = false;
    bool isAvailable_ = false;

    std::unique_ptr<platform::movie::MoviePlayback> movie_;
    platform::movie::MovieOutputs movieOutputs_;
    std::optional<QPointF> lastMousePosition_;
    WheelNotchCounter wheelNotches_;
    std::vector<platform::NotificationCenter::Token> notificationTokens_;
    std::vector<std::uint64_t> preferenceTokens_;
};

}  // namespace cinebrook
