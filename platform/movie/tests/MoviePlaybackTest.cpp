/*
 * Tests MoviePlayback's clock, rate, end handling, volume and file access against real mpv
 * playback, mostly without rendering. Times count in 1/600 second, so the one-second tone.mp4
 * lasts 600 units and the three-second steps.mp4 lasts 1800. A Recorder attached to a movie logs
 * each rateChanged and reachedEnd signal along with the rate, end flag and time seen at that
 * moment, which lets tests check the order of reports. Asynchronous state such as seeking or the
 * end is awaited with spinUntil rather than assumed. Sound is checked by writing it to a WAV file
 * through mpv's pcm output and measuring its loudness.
 */
#include "MoviePlayback.h"
#include "PlaybackTestSupport.h"

#include "LogCapture.h"
#include "LoopbackListener.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>

using platform::movie::MovieOutputs;
using platform::movie::MoviePlayback;
using platform::movie::MovieTime;
using platform::movie::testing::openUnrendered;
using platform::movie::testing::playbackTestMovie;
using platform::movie::testing::spinUntil;

namespace {

// What a movie reported, in order, with the state seen inside each report.
struct Report {
    // Which signal produced this report.
    enum Kind { Rate, End } kind;
    float rate;
    bool atEnd;
    // The current time, in 1/600 second units, when the signal was handled.
    std::int64_t time;
};

class Recorder {
public:
    // The movie is the context of both connections, so they end when it is destroyed; the lambdas
    // capture this, so the recorder must stay alive while the movie can still report.
    explicit Recorder(MoviePlayback& movie)
    {
        QObject::connect(&movie, &MoviePlayback::rateChanged, &movie, [this, &movie] {
            reports.push_back({Report::Rate, movie.rate(), movie.isAtEnd(), movie.currentTime().value});
        });
        QObject::connect(&movie, &MoviePlayback::reachedEnd, &movie, [this, &movie] {
            reports.push_back({Report::End, movie.rate(), movie.isAtEnd(), movie.currentTime().value});
        });
    }
    std::vector<Report> reports;
    // True once any End report has arrived; tests spin on this to await the natural end.
    bool ended() const
    {
        for (const Report& report : reports)
            if (report.kind == Report::End)
                return true;
        return false;
    }
};

TEST(MoviePlayback, countsTimeInSixHundredthsAndTakesItsSizeFromTheFile)
{
    auto tone = openUnrendered("tone.mp4");
    // One second of tone at 600 units a second.
    EXPECT_EQ(tone->duration().value, 600);
    EXPECT_EQ(tone->duration().scale, 600);
    EXPECT_EQ(tone->naturalSize(), QSize(160, 120));
    auto steps = openUnrendered("steps.mp4");
    EXPECT_EQ(steps->duration().value, 1800);
    ASSERT_NE(steps->file(), nullptr);
    // file() exposes the probed MovieFile of a real movie; the placeholder in the next test has
    // none.
    EXPECT_EQ(steps->file()->facts().displayWidth, 160);
}

TEST(MoviePlayback, placeholderHasThePicturesSizeNoDurationAndNeverPlays)
{
    QImage picture(90, 40, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // A placeholder built from a still picture takes the picture's size, and play, seek and step
    // all leave it at time 0 and rate 0.
    auto placeholder = MoviePlayback::placeholder(picture);
    Recorder recorder(*placeholder);
    placeholder->play();
    placeholder->setCurrentTime(MovieTime::fromValue(300));
    placeholder->stepFrames(1);
    EXPECT_TRUE(placeholder->isPlaceholder());
    EXPECT_EQ(placeholder->file(), nullptr);
    EXPECT_EQ(placeholder->naturalSize(), QSize(90, 40));
    EXPECT_EQ(placeholder->duration().value, 0);
    EXPECT_EQ(placeholder->currentTime().value, 0);
    EXPECT_EQ(placeholder->rate(), 0.0f);
    // Not even a rate report, since nothing changed.
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(MoviePlayback, refusesWhatTheProbeRefuses)
{
    platform::testpeers::ScratchFolder folder;
    std::ofstream(folder.path() / "broken.mp4") << "not a movie at all";
    // A directory, a missing file and a text file must each fail to open with a non-empty reason.
    for (const auto& path : {folder.path(), folder.path() / "gone.mp4", folder.path() / "broken.mp4"}) {
        std::string reason;
        EXPECT_EQ(MoviePlayback::open(path, {false, "null", ""}, reason), nullptr) << path;
        EXPECT_FALSE(reason.empty()) << path;
    }
}

// The end as the player relies on it: the time is the duration and the rate drops to 0
// before the end is reported, all in one pass.
TEST(MoviePlayback, naturalEndReportsTheRateChangeFirstThenTheEnd)
{
    auto movie = openUnrendered("tone.mp4");
    Recorder recorder(*movie);
    movie->setRate(2.0f);
    // Played at double speed, the one-second tone ends after about half a second.
    ASSERT_TRUE(spinUntil([&] { return recorder.ended(); }));
    // Exactly three reports: rate 2 from setRate, then the drop to rate 0 with the end already set
    // and the time at 600, and only then the end itself.
    ASSERT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(recorder.reports[0].kind, Report::Rate);
    EXPECT_EQ(recorder.reports[0].rate, 2.0f);
    EXPECT_EQ(recorder.reports[1].kind, Report::Rate);
    EXPECT_EQ(recorder.reports[1].rate, 0.0f);
    EXPECT_TRUE(recorder.reports[1].atEnd);
    EXPECT_EQ(recorder.reports[1].time, 600);
    EXPECT_EQ(recorder.reports[2].kind, Report::End);
    EXPECT_EQ(movie->currentTime().value, 600);
}

TEST(MoviePlayback, atTheEndPlayingPlaysNothingAndASeekBackLeavesTheEnd)
{
    auto movie = openUnrendered("tone.mp4");
    Recorder recorder(*movie);
    movie->setRate(2.0f);
    ASSERT_TRUE(spinUntil([&] { return recorder.ended(); }));
    recorder.reports.clear();

    // At the end, play neither starts anything nor reports anything.
    movie->play();
    EXPECT_EQ(movie->rate(), 0.0f);
    EXPECT_TRUE(movie->isAtEnd());
    EXPECT_TRUE(recorder.reports.empty());

    movie->setCurrentTime(MovieTime::fromValue(300));
    // A seek back leaves the end at once, before mpv has finished the seek.
    EXPECT_FALSE(movie->isAtEnd());
    ASSERT_TRUE(spinUntil([&] { return !movie->isSeeking(); }));
    EXPECT_EQ(movie->rate(), 0.0f);
    EXPECT_EQ(movie->currentTime().value, 300);

    movie->play();
    // From 300, the movie plays again at the normal rate and reaches its end once more.
    EXPECT_EQ(movie->rate(), 1.0f);
    ASSERT_TRUE(spinUntil([&] { return recorder.ended(); }));
}

TEST(MoviePlayback, seekToOrPastTheEndStandsThereWithoutAnEnd)
{
    // Tries the exact end, one unit past it and ten times the duration; each clamps to 600 and
    // counts as at the end right away.
    for (const std::int64_t target : {600, 601, 6000}) {
        auto movie = openUnrendered("tone.mp4");
        Recorder recorder(*movie);
        movie->play();
        movie->setCurrentTime(MovieTime::fromValue(target));
        EXPECT_TRUE(movie->isAtEnd()) << target;
        EXPECT_EQ(movie->currentTime().value, 600) << target;
        ASSERT_TRUE(spinUntil([&] { return !movie->isSeeking(); })) << target;
        // mpv has reached its end of file by now; the layer must not take that for an end.
        movie->setCurrentTime(MovieTime::fromValue(target));
        ASSERT_TRUE(spinUntil([&] { return !movie->isSeeking(); })) << target;
        // Two reports: rate 1 from play and rate 0 when the seek placed the movie at its end;
        // neither seek adds an End report.
        ASSERT_EQ(recorder.reports.size(), 2u) << target;
        EXPECT_EQ(recorder.reports[1].kind, Report::Rate) << target;
        EXPECT_EQ(recorder.reports[1].rate, 0.0f) << target;
        EXPECT_FALSE(recorder.ended()) << target;
    }
}

TEST(MoviePlayback, timeReadRightAfterASeekIsItsTargetAndStaysThereWhileStopped)
{
    auto movie = openUnrendered("steps.mp4");
    // Asked before mpv has loaded the file, then in a burst: only the latest counts.
    for (const std::int64_t target : {0, 450, 1, 1799, 1234, 937}) {
        movie->setCurrentTime(MovieTime::fromValue(target));
        EXPECT_EQ(movie->currentTime().value, target);
    }
    ASSERT_TRUE(spinUntil([&] { return !movie->isSeeking(); }));
    EXPECT_EQ(movie->currentTime().value, 937);
    // A negative time clamps to the start.
    movie->setCurrentTime(MovieTime::fromValue(-50));
    EXPECT_EQ(movie->currentTime().value, 0);
}

TEST(MoviePlayback, playingMovesTheTimeOnAtTheChosenSpeed)
{
    auto movie = openUnrendered("steps.mp4");
    movie->setRate(2.0f);
    EXPECT_EQ(movie->rate(), 2.0f);
    // The rate the program sets is handed to mpv as its speed.
    EXPECT_EQ(movie->playerSpeed(), 2.0);
    ASSERT_TRUE(spinUntil([&] { return movie->currentTime().value > 120; }));
    movie->stop();
    const std::int64_t stoppedAt = movie->currentTime().value;
    EXPECT_EQ(movie->rate(), 0.0f);
    EXPECT_FALSE(movie->isAtEnd());
    movie->setRate(0.5f);
    EXPECT_EQ(movie->playerSpeed(), 0.5);
    // Changing the rate after a stop must not move the time back from where the movie stopped.
    EXPECT_GE(movie->currentTime().value, stoppedAt);
}

TEST(MoviePlayback, rateIsReportedOnlyWhenItChanges)
{
    auto movie = openUnrendered("steps.mp4");
    Recorder recorder(*movie);
    movie->stop();
    movie->play();
    movie->play();
    movie->setRate(1.5f);
    movie->stop();
    movie->stop();
    std::vector<float> rates;
    for (const Report& report : recorder.reports)
        rates.push_back(report.rate);
    // Requests that change nothing report nothing: the first stop finds the movie already stopped,
    // the second play finds it playing, and the last stop finds it stopped.
    EXPECT_EQ(rates, (std::vector<float>{1.0f, 1.5f, 0.0f}));
}

// 10 frames a second: one frame is 60 units.
TEST(MoviePlayback, framesStepFromTheCurrentTimeAndStopPlayback)
{
    auto movie = openUnrendered("steps.mp4");
    ASSERT_TRUE(spinUntil([&] { return !movie->isSeeking(); }));
    // Five frames of 60 units make 300 and two back make 180; ten more back would give -420, which
    // clamps to 0.
    movie->stepFrames(5);
    EXPECT_EQ(movie->currentTime().value, 300);
    movie->stepFrames(-2);
    EXPECT_EQ(movie->currentTime().value, 180);
    movie->stepFrames(-10);
    EXPECT_EQ(movie->currentTime().value, 0);
    movie->play();
    movie->stepFrames(1);
    // Stepping while the movie plays stops playback.
    EXPECT_EQ(movie->rate(), 0.0f);
}

struct Wave {
    std::vector<double> samples;
    double rms() const
    {
        double sum = 0.0;
        for (double sample : samples)
            sum += sample * sample;
        // Root mean square of the samples; an empty wave gives 0, so an empty or unreadable file
        // reads as silence.
        return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    }
};

// Reads count bytes as a little-endian unsigned number by folding from the last byte to the first:
// the bytes 0x10 0x27 give 0x2710, which is 10000.
std::uint32_t littleEndian(const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;
    for (int index = count - 1; index >= 0; --index)
        value = (value << 8) | bytes[index];
    return value;
}

// Standard WAV format tags: 1 for integer PCM, 3 for IEEE floats, and 0xFFFE for the extensible
// layout, whose real tag sits in its sub-format.
constexpr std::uint32_t kWaveIntegers = 1;
constexpr std::uint32_t kWaveFloats = 3;
constexpr std::uint32_t kWaveExtensible = 0xFFFE;

// The samples of a WAV file as mpv's pcm output writes it: 16-bit integers or 32-bit floats,
// in the plain or the extensible layout.
Wave readWave(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave wave;
    std::uint32_t format = 0;
    std::uint32_t bits = 0;
    // Chunks start after the 12-byte RIFF header, and each has a 4-byte id and a 4-byte size; the
    // loop stops when no full chunk header fits.
    for (std::size_t chunk = 12; chunk + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(chunk),
                             bytes.begin() + static_cast<std::ptrdiff_t>(chunk + 4));
        // The declared size is clamped to what the file actually holds, so a short file is never
        // read past its end.
        const std::size_t size = std::min<std::size_t>(littleEndian(&bytes[chunk + 4], 4), bytes.size() - chunk - 8);
        const unsigned char* body = &bytes[chunk + 8];
        if (id == "fmt " && size >= 16) {
            format = littleEndian(body, 2);
            // The bits per sample sit 14 bytes into the fmt body.
            bits = littleEndian(body + 14, 2);
            // In the extensible layout, the first two bytes of the sub-format, 24 bytes into the
            // body, hold the real tag.
            if (format == kWaveExtensible && size >= 26)
                format = littleEndian(body + 24, 2);
        } else if (id == "data" && bits >= 8) {
            // Steps one sample at a time, keeping only 32-bit floats and 16-bit integers. A data
            // chunk met before any fmt chunk is skipped, because bits is still 0.
            for (std::size_t offset = 0; offset + bits / 8 <= size; offset += bits / 8) {
                if (format == kWaveFloats && bits == 32) {
                    float sample;
                    std::memcpy(&sample, body + offset, sizeof sample);
                    wave.samples.push_back(sample);
                } else if (format == kWaveIntegers && bits == 16) {
                    // Signed 16-bit values are divided by 32768, which puts them in the range from
                    // -1 up to but not including 1.
                    wave.samples.push_back(static_cast<std::int16_t>(littleEndian(body + offset, 2)) / 32768.0);
                }
            }
        }
        // Chunks are padded to an even length, so an odd size is followed by one pad byte.
        chunk += 8 + size + (size & 1);
    }
    return wave;
}

// volumeWhilePlaying < 0 keeps the volume set before playing.
double loudnessPlayed(float volume, float volumeWhilePlaying = -1.0f)
{
    platform::testpeers::ScratchFolder folder;
    const auto sound = folder.path() / "sound.wav";
    {
        // mpv's pcm output writes the played sound into the WAV file instead of sending it to a
        // device.
        auto movie = openUnrendered("tone.mp4", {false, "pcm", sound.string()});
        Recorder recorder(*movie);
        movie->setVolume(volume);
        movie->play();
        if (volumeWhilePlaying >= 0.0f)
            movie->setVolume(volumeWhilePlaying);
        EXPECT_TRUE(spinUntil([&] { return recorder.ended(); }));
    }
    // The movie was destroyed at the end of the block above, before the WAV file is read.
    return readWave(sound).rms();
}

double decibels(double ratio)
{
    // Converts an amplitude ratio to decibels: 0.5 gives about -6.02 dB, and 0.25 about -12.04 dB.
    return 20.0 * std::log10(ratio);
}

TEST(MoviePlayback, halfTheVolumeIsHalfTheAmplitude)
{
    const double full = loudnessPlayed(1.0f);
    ASSERT_GT(full, 0.05);
    // Each result must lie within half a decibel of the expected ratio; the second call changes
    // the volume only after playback has begun.
    EXPECT_NEAR(decibels(loudnessPlayed(0.5f) / full), decibels(0.5), 0.5);
    EXPECT_NEAR(decibels(loudnessPlayed(1.0f, 0.25f) / full), decibels(0.25), 0.5);
}

// A playlist may name network addresses; the movie is read through the file protocol alone.
TEST(MoviePlayback, aPlaylistNamingALoopbackListenerMakesNoConnection)
{
    platform::testpeers::LoopbackListener listener;
    // A non-blocking listener lets accept return at once: -1 with EAGAIN or EWOULDBLOCK means no
    // connection was waiting.
    ASSERT_EQ(::fcntl(listener.fd(), F_SETFL, O_NONBLOCK), 0);
    platform::testpeers::ScratchFolder folder;
    const auto playlist = folder.path() / "remote.m3u8";
    // Both playlist segments point at the loopback listener's port.
    const std::string address = "http://127.0.0.1:" + std::to_string(listener.port());
    std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n"
                            << address << "/one.ts\n#EXTINF:2.0,\n"
                            << address << "/two.ts\n#EXT-X-ENDLIST\n";
    std::string reason;
    auto movie = MoviePlayback::open(playlist, {false, "null", ""}, reason);
    // Opening may refuse the playlist; either outcome passes, as long as nothing connected.
    if (movie) {
        movie->play();
        EXPECT_TRUE(spinUntil([&] { return !movie->isSeeking(); }));
    }
    const int accepted = ::accept(listener.fd(), nullptr, nullptr);
    EXPECT_EQ(accepted, -1);
    EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);
}

// mpv's own warnings and errors go to the program's log with their level and origin.
TEST(MoviePlayback, mpvsErrorsReachTheProgramsLog)
{
    platform::LogCapture log;
    // A pcm file in a folder that does not exist makes mpv's output fail to open, which produces
    // the error the test looks for in the log.
    auto movie = openUnrendered("tone.mp4", {false, "pcm", "/nonexistent-folder/sound.wav"});
    movie->play();
    EXPECT_TRUE(spinUntil([&] { return log.containsText("mpv error: ao/pcm: Failed to open /nonexistent-folder/sound.wav"); }))
        << "logged: " << log.lines().size() << " lines";
}

}  // namespace
