// Making one library thumbnail per movie file in-process (open, decode a frame, shrink, write an
// interlaced PNG into the thumbnail store), beside running the ffmpegthumbnailer program on the
// same files in the same run. Two movies, made here with ffmpeg: 320x240, and 1080p with a
// single key frame for its 3 s (a frame after the start means decoding from the beginning).

#include "CinebrookBench.h"
#include "Cinebrook_AppDelegate.h"
#include "MovieFile.h"
#include "ThumbsExtension.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& movies() {
    static const std::vector<std::string> made = [] {
        const std::vector<std::string> h264 = CinebrookBench::h264Arguments();
        std::vector<std::string> small = CinebrookBench::ffmpegFromTestSource("testsrc=duration=10:size=320x240:rate=25");
        small.insert(small.end(), h264.begin(), h264.end());
        small.push_back(CinebrookBench::scratchPath("320x240.mp4"));
        CinebrookBench::runOrThrow(small);
        std::vector<std::string> large = CinebrookBench::ffmpegFromTestSource("testsrc2=duration=3:size=1920x1080:rate=25");
        large.insert(large.end(), h264.begin(), h264.end());
        large.insert(large.end(), {"-x264-params", "keyint=250:min-keyint=250:scenecut=0", CinebrookBench::scratchPath("1080p-long-gop.mp4")});
        CinebrookBench::runOrThrow(large);
        return std::vector<std::string>{CinebrookBench::scratchPath("320x240.mp4"), CinebrookBench::scratchPath("1080p-long-gop.mp4")};
    }();
    return made;
}

const char* movieLabel(int index) { return index == 0 ? "320x240" : "1080p long GOP"; }

// The import's road for one file: the movie opened, a frame read, the thumbnail written.
void makeThumbnail(const std::string& path, bool atTenPercent) {
    std::string reason;
    auto movie = platform::movie::MovieFile::open(path, reason);
    if (!movie) throw std::runtime_error(reason);
    auto frame = atTenPercent ? movie->frameAt(movie->facts().durationSeconds / 10, reason) : movie->posterFrame(reason);
    if (!frame) throw std::runtime_error(reason);
    const QImage image(frame->pixels.data(), frame->width, frame->height, static_cast<qsizetype>(frame->stride),
                       QImage::Format_RGB888);
    if (!cinebrook::thumbsExtension_::createThumbsImage(image, QStringLiteral("00000001"), true, nullptr))
        throw std::runtime_error("thumbnail not written");
}

void BM_InProcessPosterFrame(benchmark::State& state) {
    const std::string& movie = movies()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) makeThumbnail(movie, false);
    state.SetLabel(movieLabel(static_cast<int>(state.range(0))));
}

void BM_InProcessFrameAtTenPercent(benchmark::State& state) {
    const std::string& movie = movies()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) makeThumbnail(movie, true);
    state.SetLabel(movieLabel(static_cast<int>(state.range(0))));
}

// The two halves of the in-process road apart: the movie layer's open and decode, and the
// thumbnail store's shrink and write.
void BM_StageOpenAndPosterFrame(benchmark::State& state) {
    const std::string& movie = movies()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        std::string reason;
        auto file = platform::movie::MovieFile::open(movie, reason);
        auto frame = file ? file->posterFrame(reason) : std::nullopt;
        if (!frame) throw std::runtime_error(reason);
        benchmark::DoNotOptimize(frame->pixels.data());
    }
    state.SetLabel(movieLabel(static_cast<int>(state.range(0))));
}

void BM_StageShrinkAndWritePng(benchmark::State& state) {
    std::string reason;
    auto file = platform::movie::MovieFile::open(movies()[static_cast<std::size_t>(state.range(0))], reason);
    auto frame = file ? file->posterFrame(reason) : std::nullopt;
    if (!frame) throw std::runtime_error(reason);
    const QImage image(frame->pixels.data(), frame->width, frame->height, static_cast<qsizetype>(frame->stride),
                       QImage::Format_RGB888);
    for (auto _ : state) {
        if (!cinebrook::thumbsExtension_::createThumbsImage(image, QStringLiteral("00000001"), true, nullptr))
            throw std::runtime_error("thumbnail not written");
    }
    state.SetLabel(movieLabel(static_cast<int>(state.range(0))));
}

// ffmpegthumbnailer takes its frame at 10% of the movie; "-s 0" keeps the movie's own size,
// "-s 150" shrinks into the same box as our default thumbnail.
void runThumbnailer(benchmark::State& state, const char* size) {
    const std::string& movie = movies()[static_cast<std::size_t>(state.range(0))];
    const std::string output = CinebrookBench::scratchPath("thumbnailer.png");
    for (auto _ : state) CinebrookBench::runOrThrow({"ffmpegthumbnailer", "-i", movie, "-o", output, "-s", size});
    state.SetLabel(movieLabel(static_cast<int>(state.range(0))));
}

void BM_FfmpegthumbnailerOwnSize(benchmark::State& state) { runThumbnailer(state, "0"); }
void BM_FfmpegthumbnailerBox150(benchmark::State& state) { runThumbnailer(state, "150"); }

void bothMovies(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_InProcessPosterFrame)->Apply(bothMovies);
BENCHMARK(BM_InProcessFrameAtTenPercent)->Apply(bothMovies);
BENCHMARK(BM_StageOpenAndPosterFrame)->Apply(bothMovies);
BENCHMARK(BM_StageShrinkAndWritePng)->Apply(bothMovies);
BENCHMARK(BM_FfmpegthumbnailerOwnSize)->Apply(bothMovies);
BENCHMARK(BM_FfmpegthumbnailerBox150)->Apply(bothMovies);

}  // namespace

int main(int argc, char** argv) {
    return CinebrookBench::runBenchmarks(argc, argv, CinebrookBench::Application::Core, [] {
        QDir().mkpath(CinebrookBench::scratch().filePath(QStringLiteral("data/Cinebrook")));
        cinebrook::Cinebrook_AppDelegate::setupDefaults();
        movies();
    });
}
