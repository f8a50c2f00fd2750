// Cinebrook's chapters at an interval: the frames of every chapter taken from the one file the
// player holds, decoded on from chapter to chapter, beside opening the file and seeking anew
// for every chapter; on a 60-s 1080p movie with a single key frame at a 2-s interval (31
// chapters) and a two-hour 64x48 clip at a 60-s interval (121 chapters). Each chapter's frame
// is shrunk to the chapter picture's size, as the store does before writing it; the writing
// itself is the same either way and left out. Figures in chapters per second, with the frames
// the movie layer gave up on within its time bound.

#include "CinebrookBench.h"
#include "MovieAttributeExtension.h"
#include "MovieFile.h"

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

struct IntervalMovie {
    const char* name;
    const char* source;  // an ffmpeg test source
    const char* keyFrames;
    int intervalSec;
};

constexpr std::array kMovies{
    IntervalMovie{"long-gop-60s-1080p.mp4", "testsrc2=duration=60:size=1920x1080:rate=25",
                  "keyint=100000:min-keyint=100000:scenecut=0", 2},
    IntervalMovie{"two-hours-64x48.mp4", "testsrc=duration=7200:size=64x48:rate=1", "keyint=250:scenecut=0", 60},
};
const QSize chapterPictureSize(100, 100);

std::string scratchPath(const std::string& name)
{
    return CinebrookBench::scratchPath(QString::fromStdString(name));
}

void makeMovies()
{
    static const bool made = [] {
        for (const IntervalMovie& movie : kMovies) {
            std::vector<std::string> arguments = CinebrookBench::ffmpegFromTestSource(movie.source);
            const std::vector<std::string> h264 = CinebrookBench::h264Arguments();
            arguments.insert(arguments.end(), h264.begin(), h264.end());
            arguments.insert(arguments.end(), {"-x264-params", movie.keyFrames, scratchPath(movie.name)});
            CinebrookBench::runOrThrow(arguments);
        }
        return true;
    }();
    (void)made;
}

std::unique_ptr<MovieFile> openFile(const std::string& path)
{
    std::string reason;
    auto file = MovieFile::open(path, reason);
    if (!file)
        throw std::runtime_error(reason);
    return file;
}

const IntervalMovie& movieOf(benchmark::State& state)
{
    makeMovies();
    const IntervalMovie& movie = kMovies[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(movie.name);
    return movie;
}

int chapterCount(MovieFile& file, int intervalSec)
{
    const auto seconds = static_cast<long long>(file.facts().durationSeconds);
    return static_cast<int>(seconds / intervalSec + 1);
}

// False when the movie layer gave no frame: each frame has a bound in time, which decoding
// from far behind may pass on a loaded machine.
bool takeChapterFrame(MovieFile& file, int second)
{
    const QImage frame = cinebrook::movieAttributeExtension_::createMovieFrameImageAtTime(file, static_cast<float>(second));
    if (frame.isNull())
        return false;
    const QImage picture = frame.scaled(chapterPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(picture.constBits());
    return true;
}

// The run as the chapter window makes it: the player's file, held open from chapter to chapter.
void BM_IntervalRunOnHeldFile(benchmark::State& state)
{
    const IntervalMovie& movie = movieOf(state);
    int chapters = 0;
    int missed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto file = openFile(scratchPath(movie.name));  // the player opened it long before
        chapters = chapterCount(*file, movie.intervalSec);
        state.ResumeTiming();
        for (int chapter = 0; chapter < chapters; ++chapter)
            missed += takeChapterFrame(*file, chapter * movie.intervalSec) ? 0 : 1;
    }
    state.SetItemsProcessed(state.iterations() * chapters);
    state.counters["frames_missed"] = missed;
}

void BM_BaselineOpenAndSeekEveryChapter(benchmark::State& state)
{
    const IntervalMovie& movie = movieOf(state);
    const int chapters = chapterCount(*openFile(scratchPath(movie.name)), movie.intervalSec);
    int missed = 0;
    for (auto _ : state) {
        for (int chapter = 0; chapter < chapters; ++chapter) {
            auto file = openFile(scratchPath(movie.name));
            missed += takeChapterFrame(*file, chapter * movie.intervalSec) ? 0 : 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * chapters);
    state.counters["frames_missed"] = missed;
}

BENCHMARK(BM_IntervalRunOnHeldFile)->DenseRange(0, kMovies.size() - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BaselineOpenAndSeekEveryChapter)->DenseRange(0, kMovies.size() - 1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return CinebrookBench::runBenchmarks(argc, argv, CinebrookBench::Application::Core);
}
