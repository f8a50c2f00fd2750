#include "MoviePlayback.h"

#include "Log.h"
#include "MpvLibrary.h"
#include "MpvUserConfiguration.h"
#include "SoundLibraryMessages.h"

#include <mpv/client.h>

#include <QMetaObject>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::movie {

namespace {

// Changes that may mean mpv has reached its end: the end flag itself, and the pause that
// keep-open sets there.
constexpr std::uint64_t kEndReachedReply = 1;
constexpr std::uint64_t kPauseReply = 2;
constexpr int kEndWatchMilliseconds = 50;
// Frame length when the container names no rate.
constexpr double kAssumedFramesPerSecond = 25.0;

struct MpvOption {
    const char* name;
    const char* value;
};

// mpv plays the one file handed to it and nothing else: no configuration, scripts, key
// bindings, terminal or on-screen controls, no side files (subtitles, sound, covers) found
// beside it, no references inside it followed, and FFmpeg reading through the file protocol
// alone. It starts paused, stays on the last frame at the end and seeks exactly.
constexpr std::array kConfinedPlayback{
    MpvOption{"config", "no"},
    MpvOption{"terminal", "no"},
    MpvOption{"input-default-bindings", "no"},
    MpvOption{"input-vo-keyboard", "no"},
    MpvOption{"osc", "no"},
    MpvOption{"load-scripts", "no"},
    MpvOption{"ytdl", "no"},
    MpvOption{"sub-auto", "no"},
    MpvOption{"audio-file-auto", "no"},
    MpvOption{"cover-art-auto", "no"},
    MpvOption{"audio-display", "no"},
    MpvOption{"access-references", "no"},
    MpvOption{"load-unsafe-playlists", "no"},
    MpvOption{"demuxer", "lavf"},
    MpvOption{"demuxer-lavf-o", "protocol_whitelist=file"},
    MpvOption{"idle", "yes"},
    MpvOption{"pause", "yes"},
    MpvOption{"keep-open", "yes"},
    MpvOption{"loop-file", "no"},
    MpvOption{"hr-seek", "yes"},
};

// Built-in extras that newer mpv releases may no longer have; off where they exist.
constexpr std::array kOptionalExtras{
    MpvOption{"load-stats-overlay", "no"},
    MpvOption{"load-osd-console", "no"},
    MpvOption{"load-auto-profiles", "no"},
};

// What mpv has to say that a user or a developer needs: warnings and errors.
constexpr const char* kLoggedMpvLevel = "warn";

// The options of hardware decoding: none, and no probe of the decoders' drivers (a CUDA
// driver looked for and not found is reported on the terminal), unless the user's own mpv
// configuration asks for them.
void addHardwareDecoding(const MpvUserConfiguration& asked, std::vector<MpvOption>& options)
{
    if (!asked.asksForHardwareDecoding()) {
        options.push_back({"gpu-hwdec-interop", "no"});
        return;
    }
    if (asked.hwdec)
        options.push_back({"hwdec", asked.hwdec->c_str()});
    if (asked.hwdecInterop)
        options.push_back({"gpu-hwdec-interop", asked.hwdecInterop->c_str()});
}

// One of mpv's messages in the program's log, with its level and the part of mpv it comes from.
void logMpvMessage(const mpv_event_log_message& message)
{
    std::string_view text = message.text != nullptr ? message.text : "";
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    platform::logMessage("mpv %s: %s: %.*s", message.level, message.prefix, static_cast<int>(text.size()), text.data());
}

std::int64_t unitsOf(double seconds)
{
    return std::llround(seconds * MovieTime::kScale);
}

// Locale-free decimal text for mpv's commands.
std::string decimalText(double value)
{
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return std::string(text.data(), result.ptr);
}

void wakeUpOnMainThread(void* context)
{
    // Called on one of mpv's threads: the events are read where the movie lives.
    QMetaObject::invokeMethod(static_cast<QObject*>(context), "handleMpvEvents", Qt::QueuedConnection);
}

}  // namespace

std::unique_ptr<MoviePlayback> MoviePlayback::open(const std::filesystem::path& path, const MovieOutputs& outputs,
                                                   std::string& failureReason)
{
    std::unique_ptr<MovieFile> file = MovieFile::open(path, failureReason);
    if (!file)
        return nullptr;
    std::unique_ptr<MoviePlayback> movie(new MoviePlayback(std::move(file), QImage()));
    if (!movie->startMpv(std::filesystem::absolute(path), outputs, failureReason))
        return nullptr;
    return movie;
}

std::unique_ptr<MoviePlayback> MoviePlayback::placeholder(const QImage& picture)
{
    return std::unique_ptr<MoviePlayback>(new MoviePlayback(nullptr, picture));
}

MoviePlayback::MoviePlayback(std::unique_ptr<MovieFile> file, const QImage& placeholder)
    : file_(std::move(file)), placeholder_(placeholder)
{
    if (file_) {
        const MovieFacts& facts = file_->facts();
        // Truncated as the library counts it, so both show the same length.
        duration_ = MovieTime::fromValue(static_cast<std::int64_t>(facts.durationSeconds * MovieTime::kScale));
        naturalSize_ = QSize(facts.displayWidth, facts.displayHeight);
    } else {
        naturalSize_ = placeholder_.size();
    }
    frameUnits_ = unitsOf(1.0 / kAssumedFramesPerSecond);
    endWatch_.setInterval(kEndWatchMilliseconds);
    connect(&endWatch_, &QTimer::timeout, this, &MoviePlayback::handleEndReached);
}

MoviePlayback::~MoviePlayback()
{
    emit closing();
    if (mpv_ != nullptr) {
        MpvLibrary::get().setWakeupCallback(mpv_, nullptr, nullptr);
        MpvLibrary::get().terminateDestroy(mpv_);
    }
}

bool MoviePlayback::startMpv(const std::filesystem::path& path, const MovieOutputs& outputs,
                             std::string& failureReason)
{
    // libmpv refuses any numeric locale but C, and the application object has just set the
    // user's. Text for users is formatted by QLocale, which this does not touch.
    std::setlocale(LC_NUMERIC, "C");
    SoundLibraryMessages::keepOffTheTerminal();
    if (!MpvLibrary::get().loaded()) {
        failureReason = "the movie player library could not be loaded: " + MpvLibrary::get().failure();
        return false;
    }
    mpv_ = MpvLibrary::get().create();
    if (mpv_ == nullptr) {
        failureReason = "the movie player could not be created";
        return false;
    }
    MpvLibrary::get().requestLogMessages(mpv_, kLoggedMpvLevel);
    std::vector<MpvOption> options(kConfinedPlayback.begin(), kConfinedPlayback.end());
    const MpvUserConfiguration asked = MpvUserConfiguration::read();
    addHardwareDecoding(asked, options);
    renderVideo_ = outputs.renderVideo;
    options.push_back({"vo", renderVideo_ ? "libmpv" : "null"});
    if (!outputs.audioDriver.empty())
        options.push_back({"ao", outputs.audioDriver.c_str()});
    if (!outputs.audioFile.empty())
        options.push_back({"ao-pcm-file", outputs.audioFile.c_str()});
    for (const MpvOption& option : options) {
        const int status = MpvLibrary::get().setOptionString(mpv_, option.name, option.value);
        if (status < 0) {
            failureReason = std::string("the movie player refused ") + option.name + ": " + MpvLibrary::get().errorString(status);
            return false;
        }
    }
    for (const MpvOption& option : kOptionalExtras)
        MpvLibrary::get().setOptionString(mpv_, option.name, option.value);
    const int status = MpvLibrary::get().initialize(mpv_);
    if (status < 0) {
        failureReason = std::string("the movie player did not start: ") + MpvLibrary::get().errorString(status);
        return false;
    }
    MpvLibrary::get().observeProperty(mpv_, kEndReachedReply, "eof-reached", MPV_FORMAT_FLAG);
    MpvLibrary::get().observeProperty(mpv_, kPauseReply, "pause", MPV_FORMAT_FLAG);
    MpvLibrary::get().setWakeupCallback(mpv_, wakeUpOnMainThread, this);
    path_ = path.string();
    // A rendered picture needs its render context before mpv sets up the video output.
    if (!renderVideo_)
        loadFile();
    return true;
}

void MoviePlayback::loadFile()
{
    if (loadRequested_)
        return;
    loadRequested_ = true;
    const char* command[] = {"loadfile", path_.c_str(), nullptr};
    MpvLibrary::get().command(mpv_, command);
}

void MoviePlayback::handleMpvEvents()
{
    while (mpv_ != nullptr) {
        const mpv_event* event = MpvLibrary::get().waitEvent(mpv_, 0);
        switch (event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_FILE_LOADED:
            readFrameLength();
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            seekDone();
            break;
        case MPV_EVENT_LOG_MESSAGE:
            logMpvMessage(*static_cast<const mpv_event_log_message*>(event->data));
            break;
        case MPV_EVENT_END_FILE:
            // mpv could not play what the probe opened: nothing will land any more.
            seekInFlight_ = false;
            queuedSeek_.reset();
            break;
        case MPV_EVENT_PROPERTY_CHANGE:
            // mpv reports a property's latest value only: read the end flag itself.
            if (event->reply_userdata == kEndReachedReply || event->reply_userdata == kPauseReply)
                handleEndReached();
            break;
        default:
            break;
        }
    }
}

void MoviePlayback::readFrameLength()
{
    double framesPerSecond = 0.0;
    if (MpvLibrary::get().getProperty(mpv_, "container-fps", MPV_FORMAT_DOUBLE, &framesPerSecond) >= 0 && framesPerSecond > 0.0)
        frameUnits_ = std::max<std::int64_t>(1, unitsOf(1.0 / framesPerSecond));
}

bool MoviePlayback::mpvStandsAtEnd() const
{
    int reached = 0;
    return MpvLibrary::get().getProperty(mpv_, "eof-reached", MPV_FORMAT_FLAG, &reached) >= 0 && reached != 0;
}

// The end as the program knows it: current time equal to the duration, one rate change to 0,
// then the end itself. An end that only a seek caused, or one a later seek has already left,
// is no end of playing.
void MoviePlayback::handleEndReached()
{
    if (!playing_ || atEnd_ || seekInFlight_ || !mpvStandsAtEnd())
        return;
    atEnd_ = true;
    heldPosition_ = duration_;
    playing_ = false;
    applyPause(true);
    reportRateIfChanged();
    emit reachedEnd();
}

// mpv may have played to its end before its report of the end is read (a busy program reads it
// late), and the report, once read, finds the movie stopped. The stop leaves the movie at that
// end rather than at the last frame's time, so that the next play starts from the start and
// does not meet the end at once. While a seek runs, mpv's end flag may still be the one the
// seek leaves.
void MoviePlayback::holdWherePlayingStopped()
{
    if (!seekInFlight_ && mpvStandsAtEnd()) {
        atEnd_ = true;
        heldPosition_ = duration_;
        return;
    }
    heldPosition_ = currentTime();
}

void MoviePlayback::seekDone()
{
    seekInFlight_ = false;
    if (queuedSeek_) {
        const MovieTime next = *queuedSeek_;
        queuedSeek_.reset();
        sendSeek(next);
        return;
    }
    if (playing_)
        heldPosition_.reset();
    // An end reached while the seek was still counted as running was passed over then.
    handleEndReached();
}

void MoviePlayback::sendSeek(MovieTime target)
{
    if (seekInFlight_) {
        queuedSeek_ = target;
        return;
    }
    const std::string seconds = decimalText(target.seconds());
    const char* command[] = {"seek", seconds.c_str(), "absolute+exact", nullptr};
    seekInFlight_ = MpvLibrary::get().command(mpv_, command) >= 0;
}

double MoviePlayback::mpvPosition() const
{
    double seconds = 0.0;
    if (mpv_ == nullptr || MpvLibrary::get().getProperty(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &seconds) < 0)
        return 0.0;
    return seconds;
}

MovieTime MoviePlayback::currentTime() const
{
    if (atEnd_)
        return duration_;
    if (heldPosition_)
        return *heldPosition_;
    // Only the end itself stands at the duration: mpv's clock may run past it (sound longer
    // than the picture) before mpv reports its end.
    const std::int64_t latest = std::max<std::int64_t>(0, duration_.value - 1);
    return MovieTime::fromValue(std::clamp<std::int64_t>(unitsOf(mpvPosition()), 0, latest));
}

void MoviePlayback::setCurrentTime(MovieTime time)
{
    if (isPlaceholder())
        return;
    const std::int64_t value =
        std::max<std::int64_t>(0, time.scale == MovieTime::kScale ? time.value : unitsOf(time.seconds()));
    if (value >= duration_.value) {
        atEnd_ = true;
        playing_ = false;
        applyPause(true);
        heldPosition_ = duration_;
        sendSeek(duration_);
        reportRateIfChanged();
        return;
    }
    atEnd_ = false;
    heldPosition_ = MovieTime::fromValue(value);
    sendSeek(*heldPosition_);
}

void MoviePlayback::stepFrames(int count)
{
    if (isPlaceholder() || count == 0)
        return;
    stop();
    setCurrentTime(MovieTime::fromValue(currentTime().value + count * frameUnits_));
}

float MoviePlayback::rate() const
{
    return playing_ && !atEnd_ ? speed_ : 0.0f;
}

void MoviePlayback::setRate(float rate)
{
    if (isPlaceholder())
        return;
    if (rate > 0.0f) {
        if (atEnd_)
            return;
        speed_ = rate;
        double speed = rate;
        MpvLibrary::get().setProperty(mpv_, "speed", MPV_FORMAT_DOUBLE, &speed);
        playing_ = true;
        applyPause(false);
        if (!seekInFlight_)
            heldPosition_.reset();
    } else {
        if (playing_)
            holdWherePlayingStopped();
        playing_ = false;
        // Told again when the movie already stands still: mpv, should it ever play on its own,
        // is brought back to what the program shows, rather than left playing behind it.
        applyPause(true);
    }
    reportRateIfChanged();
}

double MoviePlayback::playerSpeed() const
{
    double speed = 1.0;
    if (mpv_ != nullptr)
        MpvLibrary::get().getProperty(mpv_, "speed", MPV_FORMAT_DOUBLE, &speed);
    return speed;
}

void MoviePlayback::applyPause(bool paused)
{
    if (paused)
        endWatch_.stop();
    else
        endWatch_.start();
    int flag = paused ? 1 : 0;
    MpvLibrary::get().setProperty(mpv_, "pause", MPV_FORMAT_FLAG, &flag);
}

void MoviePlayback::reportRateIfChanged()
{
    const float now = rate();
    if (now == reportedRate_)
        return;
    reportedRate_ = now;
    emit rateChanged();
}

// mpv's gain is the cube of its volume over 100; the program's volume is heard linearly.
void MoviePlayback::setVolume(float volume)
{
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (mpv_ == nullptr)
        return;
    double mpvVolume = 100.0 * std::cbrt(static_cast<double>(volume_));
    MpvLibrary::get().setProperty(mpv_, "volume", MPV_FORMAT_DOUBLE, &mpvVolume);
}

void MoviePlayback::setKeepsAspect(bool keepsAspect)
{
    if (mpv_ == nullptr)
        return;
    int flag = keepsAspect ? 1 : 0;
    MpvLibrary::get().setProperty(mpv_, "keepaspect", MPV_FORMAT_FLAG, &flag);
}

void MoviePlayback::setSinglePassDrawing(bool singlePass)
{
    if (mpv_ == nullptr)
        return;
    int flag = singlePass ? 1 : 0;
    MpvLibrary::get().setProperty(mpv_, "gpu-dumb-mode", MPV_FORMAT_FLAG, &flag);
}

mpv_handle* MoviePlayback::renderHandle() const
{
    return renderVideo_ ? mpv_ : nullptr;
}

void MoviePlayback::setVideoDrawn(bool drawn)
{
    if (!renderVideo_ || !drawn)
        return;
    if (!loadRequested_) {
        loadFile();
        return;
    }
    // A render context freed while the file was open took the video with it.
    MpvLibrary::get().setPropertyString(mpv_, "vid", "auto");
}

}  // namespace platform::movie
