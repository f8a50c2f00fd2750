// Cinebrook's player window on an X server of its own (Xvfb, OpenGL through Mesa): an item played
// as a double-click plays it, from the main window's play command until the movie view has drawn
// the movie's first frame, per container, beside FFmpeg opening the same file and decoding its
// first frame alone; and a thumbnail made from the current frame of a 1080p movie with a single
// key frame (the frame taken, scaled, written as an interlaced PNG, with the progress window and
// the notifications around it), beside taking the frame alone; and the processor time of playing
// a 1080p H.264 movie through to its end in a 640 x 360 view and full screen, beside ffplay
// playing the same file at the same size on the same X server, with the player's share split by
// thread: its main thread, mpv's threads and the software rasteriser's.

#include "AlertPresenter.h"
#include "CommandResult.h"
#include "FullScreenWindow.h"
#include "MainInterface.h"
#include "MovieAttributeExtension.h"
#include "MovieFile.h"
#include "MoviePlayback.h"
#include "MoviePlayerView.h"
#include "PeerProcess.h"
#include "PlayerInterface.h"
#include "PlayerWiring.h"
#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <QApplication>
#include <QImage>
#include <QScreen>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::movie::MovieFile;

constexpr std::array kContainers{"mp4", "mkv", "avi", "ts", "webm", "mov"};
constexpr const char* kLongGop = "long-gop-1080p.mp4";
constexpr float kThumbnailSecond = 2.5f;
constexpr const char* kPlayed1080p = "played-1080p.mp4";
constexpr int kPlayedSeconds = 10;
constexpr QSize kWindowedMovieSize(640, 360);

platform::testpeers::ScratchFolder& scratch() {
    static platform::testpeers::ScratchFolder folder;
    return folder;
}

std::filesystem::path moviesFolder() { return scratch().path() / "movies"; }

void runOrThrow(const std::vector<std::string>& arguments) {
    const auto result = platform::testpeers::runCommand(arguments, std::chrono::minutes(2));
    if (result.exitStatus != 0) throw std::runtime_error(arguments.front() + " failed: " + result.output);
}

// Two files per container, so that each play loads a movie that is not the current one.
std::string clipName(const char* container, int copy) { return std::string("clip-") + char('a' + copy) + "." + container; }

void makeMovies() {
    std::filesystem::create_directories(moviesFolder());
    std::vector<std::string> clips = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                      "-f", "lavfi", "-i", "testsrc=duration=2:size=320x240:rate=25",
                                      "-f", "lavfi", "-i", "sine=frequency=440:duration=2"};
    for (const char* container : kContainers) {
        const std::string name(container);
        std::vector<std::string> codecs = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
        if (name == "avi") codecs = {"-c:v", "mpeg4", "-c:a", "libmp3lame"};
        if (name == "webm") codecs = {"-c:v", "libvpx", "-deadline", "realtime", "-c:a", "libvorbis"};
        for (int copy = 0; copy < 2; ++copy) {
            clips.insert(clips.end(), codecs.begin(), codecs.end());
            clips.push_back((moviesFolder() / clipName(container, copy)).string());
        }
    }
    runOrThrow(clips);
    runOrThrow({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "testsrc2=duration=3:size=1920x1080:rate=25", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                "yuv420p", "-x264-params", "keyint=250:min-keyint=250:scenecut=0", (moviesFolder() / kLongGop).string()});
    const std::string seconds = std::to_string(kPlayedSeconds);
    runOrThrow({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                "testsrc2=duration=" + seconds + ":size=1920x1080:rate=25", "-f", "lavfi", "-i",
                "sine=frequency=440:duration=" + seconds, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                "yuv420p", "-c:a", "aac", (moviesFolder() / kPlayed1080p).string()});
}

class RefusingAlertPresenter : public cinebrook::AlertPresenter {
public:
    int runModal(const cinebrook::Alert& alert) override {
        throw std::runtime_error("unexpected alert: " + alert.messageText.toStdString());
    }
};

void runEventsUntil(const std::function<bool()>& condition, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(std::string("never ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The program's main interface and player over a library of the benchmark's movies, the player
// window shown at its default size.
class Program {
public:
    Program() {
        interface_ = std::make_unique<cinebrook::MainInterface>(alerts_);
        wiring_ = std::make_unique<cinebrook::PlayerWiring>(*interface_, alerts_);
        view().setMovieOutputs({true, "null", ""});
        QStringList paths;
        for (const auto& entry : std::filesystem::directory_iterator(moviesFolder()))
            paths.append(QString::fromStdString(entry.path().string()));
        if (!interface_->fileItemManager().importItemWithFilePaths(paths, nullptr, 0))
            throw std::runtime_error("the import was refused");
        interface_->appDelegate().managedObjectContext()->processPendingChanges();
        interface_->mainWindow().show();
        // The first movie also makes the view's GL context and loads mpv's libraries.
        play(item(clipName(kContainers[0], 0)));
        const QColor black(Qt::black);
        runEventsUntil([&] { return middleColour().isValid() && middleColour() != black; }, "drew a first movie");
    }

    cinebrook::MoviePlayerView& view() { return wiring_->player().moviePlayerView(); }
    cinebrook::FullScreenWindow& playerWindow() { return wiring_->player().playerWindow(); }
    cinebrook::ViewPlayer& viewPlayer() { return wiring_->player().viewPlayer(); }

    platform::objectstore::ObjectRef item(const std::string& fileName) {
        for (const auto& record : interface_->filelistArrayController().arrangedObjects())
            if (record->stringValue(u"filePath").endsWith(QString::fromStdString("/" + fileName))) return record;
        std::string imported;
        for (const auto& record : interface_->filelistArrayController().arrangedObjects())
            imported += " " + record->stringValue(u"filePath").toStdString();
        throw std::runtime_error(fileName + " was not imported; the library holds" + imported);
    }

    // As a double-click on the item's row: selected, then played by the main window.
    void play(const platform::objectstore::ObjectRef& item) {
        interface_->filelistArrayController().setSelectedObjects({item});
        interface_->viewMain().playItem();
    }

    // The colour in the middle of what the movie view draws.
    QColor middleColour() {
        const QImage frame = view().grabFramebuffer();
        return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
    }

private:
    RefusingAlertPresenter alerts_;
    std::unique_ptr<cinebrook::MainInterface> interface_;
    std::unique_ptr<cinebrook::PlayerWiring> wiring_;
};

Program* theProgram = nullptr;  // made in main, once the application object exists
pid_t theXServerPid = -1;

Program& program() { return *theProgram; }

const char* containerOf(const benchmark::State& state) { return kContainers[static_cast<std::size_t>(state.range(0))]; }

// Each turn plays the other copy. Between turns (untimed) the view shows the no-movie picture
// and nothing is current, so the turn ends when the middle of the view shows something else:
// the new movie's first frame.
void BM_PlayItemToFirstFrameDrawn(benchmark::State& state) {
    const char* container = containerOf(state);
    const std::array items{program().item(clipName(container, 0)), program().item(clipName(container, 1))};
    std::size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        program().viewPlayer().setParams(nullptr);
        program().view().setPlayerView(nullptr, false);
        QColor placeholder;
        runEventsUntil([&] { return (placeholder = program().middleColour()).isValid() && placeholder != Qt::black; },
                       "drew the no-movie picture");
        state.ResumeTiming();
        program().play(items[turn++ % items.size()]);
        runEventsUntil([&] {
            const QColor shown = program().middleColour();
            return shown != placeholder && shown != Qt::black;
        }, "drew the first frame");
    }
    state.SetLabel(container);
}

void BM_BaselineFfmpegOpenAndFirstFrame(benchmark::State& state) {
    const std::string clip = (moviesFolder() / clipName(containerOf(state), 0)).string();
    for (auto _ : state) {
        std::string reason;
        auto file = MovieFile::open(clip, reason);
        if (!file) throw std::runtime_error(reason);
        benchmark::DoNotOptimize(file->frameAt(0.0, reason));
    }
    state.SetLabel(containerOf(state));
}

void showLongGopPausedAtThumbnailSecond() {
    program().play(program().item(kLongGop));
    program().viewPlayer().stopMovie();
    program().view().setMovieCurrentTimeWithSecond(kThumbnailSecond);
    runEventsUntil([] { return !program().view().loadedMovie()->isSeeking(); }, "landed");
}

void BM_ThumbnailFromCurrentFrame1080p(benchmark::State& state) {
    showLongGopPausedAtThumbnailSecond();
    for (auto _ : state) program().viewPlayer().createItemThumbsImage();
}

void BM_BaselineCurrentFrameGrab1080p(benchmark::State& state) {
    showLongGopPausedAtThumbnailSecond();
    MovieFile& file = *program().view().loadedMovie()->file();
    for (auto _ : state) {
        const QImage frame = cinebrook::movieAttributeExtension_::createMovieFrameImageAtTime(file, kThumbnailSecond);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

// Processor seconds used by this process (every thread of it) or by its reaped children.
double cpuSecondsOf(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User and system time from a /proc stat file (of a process or of one of its threads).
double cpuSecondsInStatFile(const std::string& path) {
    std::ifstream stat(path);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos) return 0.0;
    std::istringstream fields(text.substr(nameEnd + 2));
    std::string field;
    long ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index)
        if (index == 14 || index == 15) ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The X server draws what both players send it: its share is shown beside each.
double xServerCpuSeconds() { return cpuSecondsInStatFile("/proc/" + std::to_string(theXServerPid) + "/stat"); }

// Who in the player process does the work: the main thread (Qt, and the GL calls it makes), mpv's
// threads (decoding, audio, timing) and Mesa's software rasteriser's threads (every pixel drawn).
enum class ThreadGroup { Main, Mpv, Rasteriser, Other };

ThreadGroup groupOfThread(const std::string& tid, const std::string& name) {
    if (tid == std::to_string(::getpid())) return ThreadGroup::Main;
    if (name.rfind("mpv", 0) == 0) return ThreadGroup::Mpv;
    if (name.rfind("llvmpipe", 0) == 0) return ThreadGroup::Rasteriser;
    return ThreadGroup::Other;
}

struct ThreadCpu {
    ThreadGroup group;
    double seconds;
};

// Each live thread's processor seconds so far, by thread id.
std::map<std::string, ThreadCpu> liveThreadCpu() {
    std::map<std::string, ThreadCpu> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string tid = entry.path().filename().string();
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads[tid] = {groupOfThread(tid, name), cpuSecondsInStatFile((entry.path() / "stat").string())};
    }
    return threads;
}

// The seconds the threads still alive at the end used since the start, per group; what threads
// that ended meanwhile used is left out (the process total holds it).
std::array<double, 4> cpuSecondsPerGroupSince(const std::map<std::string, ThreadCpu>& start) {
    std::array<double, 4> perGroup{};
    for (const auto& [tid, now] : liveThreadCpu()) {
        const auto before = start.find(tid);
        perGroup[static_cast<int>(now.group)] += now.seconds - (before != start.end() ? before->second.seconds : 0.0);
    }
    return perGroup;
}

bool isFullScreen(const benchmark::State& state) { return state.range(0) == 1; }

const char* sizeName(const benchmark::State& state) { return isFullScreen(state) ? "full screen" : "640x360"; }

// Both players play the same whole movie: the processor seconds it took compare the work; the
// share of the wall clock also holds each player's start, which differs between them.
void reportShares(benchmark::State& state, double cpu, double xServer, double wall) {
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_%"] = 100.0 * cpu / wall;
    state.counters["x_server_%"] = 100.0 * xServer / wall;
    state.counters["wall_s"] = wall;
    state.SetLabel(sizeName(state));
}

void showPlayerWindowAt(bool fullScreen) {
    cinebrook::FullScreenWindow& window = program().playerWindow();
    if (window.isFullScreen() != fullScreen) window.setFullScreen(fullScreen);
    if (!fullScreen) {
        runEventsUntil([&] { return !window.isFullScreen() && program().view().width() > 0; }, "left full screen");
        window.resize(window.size() + kWindowedMovieSize - program().view().size());
    }
    const QSize screen = window.screen()->size();
    runEventsUntil([&] { return fullScreen ? window.size() == screen : program().view().size() == kWindowedMovieSize; },
                   "sized the player window");
}

// The whole movie from the play command to its end, as a user watches it (the benchmark's other
// movies last a few seconds: the long one is the one played).
void BM_PlayingCpu1080p(benchmark::State& state) {
    const auto item = program().item(kPlayed1080p);
    showPlayerWindowAt(isFullScreen(state));
    double cpu = 0, xServer = 0, wall = 0;
    std::array<double, 4> perGroupTotal{};
    for (auto _ : state) {
        const double cpuBefore = cpuSecondsOf(RUSAGE_SELF), xBefore = xServerCpuSeconds();
        const auto threadsBefore = liveThreadCpu();
        const auto start = std::chrono::steady_clock::now();
        program().play(item);
        runEventsUntil([&] {
            const auto* movie = program().view().loadedMovie();
            return movie != nullptr && !movie->isPlaceholder() &&
                   movie->duration().seconds() > kPlayedSeconds - 1 && movie->isAtEnd();
        }, "played the movie to its end");
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += cpuSecondsOf(RUSAGE_SELF) - cpuBefore;
        xServer += xServerCpuSeconds() - xBefore;
        const auto perGroup = cpuSecondsPerGroupSince(threadsBefore);
        for (size_t group = 0; group < perGroup.size(); ++group) perGroupTotal[group] += perGroup[group];
    }
    state.counters["main_thread_s"] = perGroupTotal[static_cast<int>(ThreadGroup::Main)];
    state.counters["mpv_threads_s"] = perGroupTotal[static_cast<int>(ThreadGroup::Mpv)];
    state.counters["rasteriser_s"] = perGroupTotal[static_cast<int>(ThreadGroup::Rasteriser)];
    state.counters["view_width"] = program().view().width();
    showPlayerWindowAt(false);
    reportShares(state, cpu, xServer, wall);
}

void BM_BaselineFfplayCpu1080p(benchmark::State& state) {
    std::vector<std::string> arguments = {"ffplay", "-hide_banner", "-loglevel", "error", "-autoexit"};
    if (isFullScreen(state)) arguments.push_back("-fs");
    else arguments.insert(arguments.end(), {"-x", std::to_string(kWindowedMovieSize.width()), "-y",
                                            std::to_string(kWindowedMovieSize.height())});
    arguments.push_back((moviesFolder() / kPlayed1080p).string());
    double cpu = 0, xServer = 0, wall = 0;
    for (auto _ : state) {
        const double cpuBefore = cpuSecondsOf(RUSAGE_CHILDREN), xBefore = xServerCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        platform::testpeers::PeerProcess ffplay({arguments, {"SDL_AUDIODRIVER=dummy"}, {}, scratch().path() / "ffplay.log"});
        const auto deadline = start + std::chrono::minutes(2);
        while (ffplay.isRunning()) {
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("ffplay never ended: " + ffplay.logText());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += cpuSecondsOf(RUSAGE_CHILDREN) - cpuBefore;
        xServer += xServerCpuSeconds() - xBefore;
    }
    reportShares(state, cpu, xServer, wall);
}

BENCHMARK(BM_PlayItemToFirstFrameDrawn)
    ->DenseRange(0, kContainers.size() - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(BM_BaselineFfmpegOpenAndFirstFrame)->DenseRange(0, kContainers.size() - 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThumbnailFromCurrentFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineCurrentFrameGrab1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayingCpu1080p)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineFfplayCpu1080p)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The user's folders of the run, in the scratch folder: nothing of the real user is touched.
void usePrivateFolders() {
    const std::filesystem::path base = scratch().path();
    for (const char* folder : {"home", "config", "data"}) std::filesystem::create_directories(base / folder);
    ::setenv("HOME", (base / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base / "data").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        usePrivateFolders();
        makeMovies();
        platform::testpeers::XvfbServer xvfb(scratch().path() / "xvfb.log", {"-screen", "0", "1920x1080x24"});
        ::setenv("DISPLAY", xvfb.displayName().c_str(), 1);
        theXServerPid = xvfb.process().pid();
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        QApplication application(argc, argv);
        Program instance;
        theProgram = &instance;
        benchmark::RunSpecifiedBenchmarks();
        theProgram = nullptr;
        benchmark::Shutdown();
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
    return 0;
}
