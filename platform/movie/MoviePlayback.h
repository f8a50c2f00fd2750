#pragma once

#include "MovieFile.h"
#include "MovieTime.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct mpv_handle;

namespace platform::movie {

// Where a movie's picture and sound go. A rendered movie is handed to mpv only once a
// MovieRenderWidget with a GL context draws it (mpv's video output needs the render context
// first); until then it stands at its start. The sound driver and its file are mpv's names
// ("null", "pcm" with a file); empty means the desktop's default output.
struct MovieOutputs {
    bool renderVideo = true;
    std::string audioDriver;
    std::string audioFile;
};

// One movie, played through libmpv, with its facts and frames from the MovieFile that opened
// it, so the player and the library agree on duration and size. Or the placeholder: a still
// picture that has a size but no duration and never plays.
//
// Playback keeps its own state where mpv's differs from what the program relies on: the end
// (mpv stops at the last frame's time, never the duration), the position after a seek (mpv
// reports the frame it landed on, and only once the seek is done) and the rate (0 while
// stopped or at the end, else the speed). mpv's events reach it on the main thread.
// Main thread only.
class MoviePlayback : public QObject {
    Q_OBJECT

public:
    // The movie at path, or nothing with the reason when the probe refuses the file.
    static std::unique_ptr<MoviePlayback> open(const std::filesystem::path& path, const MovieOutputs& outputs,
                                               std::string& failureReason);
    static std::unique_ptr<MoviePlayback> placeholder(const QImage& picture);
    ~MoviePlayback() override;

    bool isPlaceholder() const { return !file_; }
    // The file behind the movie, for its facts and exact frames; nothing for the placeholder.
    MovieFile* file() const { return file_.get(); }
    const QImage& placeholderPicture() const { return placeholder_; }

    MovieTime duration() const { return duration_; }
    QSize naturalSize() const { return naturalSize_; }

    MovieTime currentTime() const;
    // To the time, exactly; at or past the duration the movie stands at its end, stopped,
    // without an end report. Before 0 it goes to 0.
    void setCurrentTime(MovieTime time);
    bool isAtEnd() const { return atEnd_; }
    // A seek (or the load) mpv has not landed yet; the current time reads its target meanwhile.
    bool isSeeking() const { return seekInFlight_; }
    // Frames forward (positive) or back, stopping playback first.
    void stepFrames(int count);

    // 0 while stopped or at the end, else the speed it plays at.
    float rate() const;
    // A positive rate plays at that speed; 0 stops, and tells mpv so even when the movie already
    // stands still. A stop that finds mpv played to its end leaves the movie at its end, without
    // an end report. Playing at the end plays nothing.
    void setRate(float rate);
    // The speed mpv itself is set to, read back from it (1 for the placeholder).
    double playerSpeed() const;
    void play() { setRate(1.0f); }
    void stop() { setRate(0.0f); }

    // 0.0 to 1.0, heard linearly.
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Whether the picture keeps its shape in a frame of another shape (black bars) or fills it.
    void setKeepsAspect(bool keepsAspect);

    // For MovieRenderWidget: the mpv handle, nothing for the placeholder or an unrendered movie.
    mpv_handle* renderHandle() const;
    // For MovieRenderWidget: the picture drawn in a single pass (no separate colour conversion,
    // scaling or dithering passes), for renderers where every pass is the processor's work.
    void setSinglePassDrawing(bool singlePass);
    // For MovieRenderWidget: decode the picture only while something can draw it.
    void setVideoDrawn(bool drawn);

signals:
    // The rate changed; rate() tells the new one.
    void rateChanged();
    // A playing movie reached its end; the rate change to 0 came first.
    void reachedEnd();
    // Just before the mpv handle goes: a render context on it must go first.
    void closing();

private slots:
    void handleMpvEvents();

private:
    MoviePlayback(std::unique_ptr<MovieFile> file, const QImage& placeholder);

    bool startMpv(const std::filesystem::path& path, const MovieOutputs& outputs, std::string& failureReason);
    void loadFile();
    void readFrameLength();
    bool mpvStandsAtEnd() const;
    void handleEndReached();
    void holdWherePlayingStopped();
    void seekDone();
    void sendSeek(MovieTime target);
    double mpvPosition() const;
    void applyPause(bool paused);
    void reportRateIfChanged();

    std::unique_ptr<MovieFile> file_;
    QImage placeholder_;
    mpv_handle* mpv_ = nullptr;
    std::string path_;
    bool renderVideo_ = false;
    bool loadRequested_ = false;
    MovieTime duration_;
    QSize naturalSize_;
    std::int64_t frameUnits_ = 0;

    bool playing_ = false;
    float speed_ = 1.0f;
    float reportedRate_ = 0.0f;
    float volume_ = 1.0f;
    bool atEnd_ = false;
    // Where a stopped movie stands, or a seek's target until mpv has landed there.
    std::optional<MovieTime> heldPosition_;
    bool seekInFlight_ = true;  // the load counts as one
    std::optional<MovieTime> queuedSeek_;
    // mpv reports only a property's latest value, so an end soon after a seek that left an
    // earlier end may never be reported as a change: while playing, the end is also looked
    // for on a short beat.
    QTimer endWatch_;
};

}  // namespace platform::movie
