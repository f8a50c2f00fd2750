// The player's movie layer on libmpv: a movie opened until its first frame is decoded, for four
// containers, beside FFmpeg opening the same file and decoding its first frame alone; an exact
// seek on a 1080p movie with a single key frame, once and as a slider drag (a seek asked on
// every turn of the event loop), beside FFmpeg decoding the same frames; and the current frame
// as the chapter window and the player's thumbnail take it, beside copying a 1080p picture.

#include "CinebrookBench.h"
#include "MovieAttributeExtension.h"
#include "MovieFile.h"
#include "MoviePlayback.h"

#include <QCoreApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::movie::MovieFile;
using platform::movie::MovieOutputs;
using platform::movie::MoviePlayback;
using platform::movie::MovieTime;

// Every openMovie call passes these outputs, so each opened player is set up the same way.
const MovieOutputs kNoOutputs{false, "null", ""};
// The benchmark argument indexes this array: DenseRange gives 0 to 3, and clipOf turns 2 into
// "clip.avi".
constexpr std::array kContainers{"mp4", "mkv", "avi", "ts"};
constexpr const char* kLongGop = "1080p-long-gop.mp4";

std::string scratchPath(const std::string& name)
{
    return CinebrookBench::scratchPath(QString::fromStdString(name));
}

void makeMovies()
{
    // The static initialiser runs the generation once per process, although every benchmark calls
    // makeMovies before its loop.
    static const bool made = [] {
        std::vector<std::string> clips = CinebrookBench::ffmpegFromTestSource("testsrc=duration=2:size=320x240:rate=25");
        // A second input with the audio. Each output below is written from both inputs.
        clips.insert(clips.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
        for (const char* container : kContainers) {
            // Each output's codec options come just before its path, so they apply to that file
            // alone: avi gets mpeg4 and mp3, the others H.264 and AAC.
            const std::vector<std::string> codecs = std::string(container) == "avi"
                                                        ? std::vector<std::string>{"-c:v", "mpeg4", "-c:a", "libmp3lame"}
                                                        : std::vector<std::string>{"-c:v", "libx264", "-pix_fmt", "yuv420p",
                                                                                   "-c:a", "aac"};
            clips.insert(clips.end(), codecs.begin(), codecs.end());
            clips.push_back(scratchPath(std::string("clip.") + container));
        }
        CinebrookBench::runOrThrow(clips);
        std::vector<std::string> longGop = CinebrookBench::ffmpegFromTestSource("testsrc2=duration=3:size=1920x1080:rate=25");
        const std::vector<std::string> h264 = CinebrookBench::h264Arguments();
        longGop.insert(longGop.end(), h264.begin(), h264.end());
        // Three seconds at 25 frames a second is 75 frames, fewer than keyint 250, and scenecut=0
        // forbids extra key frames, so only the first frame is a key frame.
        longGop.insert(longGop.end(), {"-x264-params", "keyint=250:min-keyint=250:scenecut=0", scratchPath(kLongGop)});
        CinebrookBench::runOrThrow(longGop);
        return true;
    }();
    (void)made;
}

// Waits until the player stops seeking, handling events for up to 5 ms per turn so that the
// player's progress is delivered. After 30 seconds it throws, failing the run instead of hanging.
void runEventsUntilLanded(const MoviePlayback& movie)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (movie.isSeeking()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("mpv never landed");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Turns a null player into an exception that carries the reason, so the run stops with its cause.
std::unique_ptr<MoviePlayback> openMovie(const std::string& path)
{
    std::string reason;
    auto movie = MoviePlayback::open(path, kNoOutputs, reason);
    if (!movie)
        throw std::runtime_error(reason);
    return movie;
}

std::unique_ptr<MovieFile> openFile(const std::string& path)
{
    std::string reason;
    auto file = MovieFile::open(path, reason);
    if (!file)
        throw std::runtime_error(reason);
    return file;
}

std::string clipOf(const benchmark::State& state)
{
    return scratchPath(std::string("clip.") + kContainers[static_cast<std::size_t>(state.range(0))]);
}

void BM_LoadToFirstFrame(benchmark::State& state)
{
    makeMovies();
    const std::string clip = clipOf(state);
    // Each iteration opens a fresh player and waits for it to land. The player is destroyed at the
    // end of the iteration, inside the timing.
    for (auto _ : state) {
        auto movie = openMovie(clip);
        runEventsUntilLanded(*movie);
    }
    state.SetLabel(kContainers[static_cast<std::size_t>(state.range(0))]);
}

void BM_BaselineFfmpegOpenAndFirstFrame(benchmark::State& state)
{
    makeMovies();
    const std::string clip = clipOf(state);
    for (auto _ : state) {
        std::string reason;
        auto file = openFile(clip);
        benchmark::DoNotOptimize(file->frameAt(0.0, reason));
    }
    state.SetLabel(kContainers[static_cast<std::size_t>(state.range(0))]);
}

// Alternating between two late frames: each seek decodes from the single key frame.
constexpr std::array kSeekTargets{MovieTime::kScale * 5 / 2, MovieTime::kScale * 2};

void BM_ExactSeek1080p(benchmark::State& state)
{
    makeMovies();
    // The open and the first landing happen before the loop, so only the seeks are timed.
    auto movie = openMovie(scratchPath(kLongGop));
    runEventsUntilLanded(*movie);
    std::size_t next = 0;
    for (auto _ : state) {
        // next++ % 2 alternates the targets: iteration 0 seeks to 2.5 s, iteration 1 to 2 s, and
        // iteration 2 to 2.5 s again. Each seek therefore moves away from the current position.
        movie->setCurrentTime(MovieTime::fromValue(kSeekTargets[next++ % kSeekTargets.size()]));
        runEventsUntilLanded(*movie);
    }
}

void BM_BaselineFfmpegExactFrame1080p(benchmark::State& state)
{
    makeMovies();
    auto file = openFile(scratchPath(kLongGop));
    std::size_t next = 0;
    for (auto _ : state) {
        std::string reason;
        // The same alternating targets, converted to seconds for FFmpeg's frame decode.
        benchmark::DoNotOptimize(file->frameAt(MovieTime::fromValue(kSeekTargets[next++ % kSeekTargets.size()]).seconds(), reason));
    }
}

// A drag across the whole movie: a new position on each turn of the event loop, then the
// wait until the last one is shown. Positions asked while a seek runs replace each other.
constexpr int kDragSteps = 30;

MovieTime dragPosition(int step)
{
    // The cast to 64 bits comes before the multiply so the product cannot overflow an int. Step 0
    // gives 0, and step 29 gives 3*kScale-1, just short of the end of the 3-second movie.
    return MovieTime::fromValue(static_cast<std::int64_t>(step) * (MovieTime::kScale * 3 - 1) / (kDragSteps - 1));
}

void BM_SliderDrag1080p(benchmark::State& state)
{
    makeMovies();
    auto movie = openMovie(scratchPath(kLongGop));
    runEventsUntilLanded(*movie);
    for (auto _ : state) {
        for (int step = 0; step < kDragSteps; ++step) {
            movie->setCurrentTime(dragPosition(step));
            // A single event-loop turn per position, so later positions can reach the player while
            // an earlier seek still runs.
            QCoreApplication::processEvents();
        }
        runEventsUntilLanded(*movie);
        // The return to the start is untimed, so every drag begins from position 0.
        state.PauseTiming();
        movie->setCurrentTime(MovieTime::fromValue(0));
        runEventsUntilLanded(*movie);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(kDragSteps) + " positions");
}

void BM_BaselineFfmpegEveryDragFrame1080p(benchmark::State& state)
{
    makeMovies();
    auto file = openFile(scratchPath(kLongGop));
    for (auto _ : state) {
        for (int step = 0; step < kDragSteps; ++step) {
            std::string reason;
            // The baseline decodes all 30 positions, one after another.
            benchmark::DoNotOptimize(file->frameAt(dragPosition(step).seconds(), reason));
        }
    }
    state.SetLabel(std::to_string(kDragSteps) + " positions");
}

void BM_CurrentFrameGrab1080p(benchmark::State& state)
{
    makeMovies();
    auto movie = openMovie(scratchPath(kLongGop));
    // Parked at 2.5 s before the loop, so every grab reads the frame at the same time.
    movie->setCurrentTime(MovieTime::fromValue(kSeekTargets[0]));
    runEventsUntilLanded(*movie);
    for (auto _ : state) {
        const QImage frame = cinebrook::movieAttributeExtension_::createMovieFrameImageAtTime(
            *movie->file(), static_cast<float>(movie->currentTime().seconds()));
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_BaselineCopy1080pPicture(benchmark::State& state)
{
    // The fill gives the copy real pixels to move: 1920 x 1080 x 3 bytes, which is 6,220,800
    // bytes.
    QImage picture(1920, 1080, QImage::Format_RGB888);
    picture.fill(Qt::darkGreen);
    for (auto _ : state) {
        const QImage copy = picture.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}

// Real time decides the reported times, so the waits in the event loop for the player are counted.
BENCHMARK(BM_LoadToFirstFrame)->DenseRange(0, kContainers.size() - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineFfmpegOpenAndFirstFrame)->DenseRange(0, kContainers.size() - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExactSeek1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineFfmpegExactFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SliderDrag1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineFfmpegEveryDragFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurrentFrameGrab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineCopy1080pPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return CinebrookBench::runBenchmarks(argc, argv, CinebrookBench::Application::Core);
}
