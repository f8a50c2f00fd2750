// Teleskiff's renderer on Mesa under the program's own Xvfb:
// - frames of a 1920 x 1080 framebuffer (135 tiles) at 32 bits and 5-6-5, with every tile, a
//   tenth of them or one tile changed, each closed with glFinish; beside them the same window
//   drawn as one bare textured quad (what rasterising the window costs the OpenGL implementation
//   alone), one glTexSubImage2D of the whole framebuffer into a single texture and a memcpy of
//   the same bytes; the frames and the bare quad also report the whole process's CPU time per
//   frame, which includes a software renderer's drawing threads;
// - contention: a recorded Xvnc session replayed through the real read loop while the renderer
//   draws (none, at its own refresh rate, or frame after frame), with the read loop's rectangles
//   per second and the longest stretch in which tilelock could not be had;
// - smart zoom: a 1920 x 1080 framebuffer in a 1280 x 720 window, every tile or none changed,
//   drawn zoomed (overview, inner rectangle, border) beside the plain scaled frame;
// - the process's CPU time over 10 s of an idle screen connected to Xvnc (reported only).

#include "EventLoopWait.h"
#include "NotificationCenter.h"
#include "PointValue.h"
#include "ProtocolRig.h"
#include "ReadLoopReplay.h"
#include "RecordedSessions.h"
#include "RendererTestView.h"
#include "ScratchFolder.h"
#include "ScreenLayout.h"
#include "SkiffRenderer.h"
#include "TestPreferences.h"
#include "ViewerSession.h"
#include "ViewerNotifications.h"
#include "VncPeer.h"
#include "ProcessXvfb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace teleskiff {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint16_t frameWidth = 1920;
constexpr std::uint16_t frameHeight = 1080;

// CPU time of the whole process, OpenGL's drawing threads included.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Milliseconds per iteration of a total in seconds.
double perIteration(const benchmark::State& state, double seconds) {
    return state.iterations() == 0 ? 0 : seconds * 1000.0 / static_cast<double>(state.iterations());
}

// A framebuffer in a layout, a view of its size shown on the screen, and the renderer, set up.
struct ShownFramebuffer {
    explicit ShownFramebuffer(const ScreenLayout& layout, std::uint16_t width = frameWidth,
                              std::uint16_t height = frameHeight, int windowWidth = frameWidth,
                              int windowHeight = frameHeight) {
        ready = layout.resize(*screen, width, height);
        if (!ready) return;
        layout.paintPattern(*screen);
        renderer = std::make_unique<SkiffRenderer>(screen, view);
        ready = view.showAsWindow(windowWidth, windowHeight) &&
                platform::spinEventLoopUntil([&] { return renderer->openglhasbeensetup(); }) &&
                platform::spinEventLoopUntil([&] { return !renderer->frames().timerRunning(); });
    }
    ~ShownFramebuffer() { renderer.reset(); }

    std::shared_ptr<SkiffScreen> screen = std::make_shared<SkiffScreen>();
    RendererTestView view;
    std::unique_ptr<SkiffRenderer> renderer;
    bool ready = false;
};

QOpenGLFunctions_2_1& functionsOf(RendererTestView& view) {
    view.makeCurrent();
    return *QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(view.context());
}

const ScreenLayout& layoutFor(std::int64_t bits) {
    return bits == 16 ? ScreenLayout::rgb565 : ScreenLayout::rgb32;
}

// Tiles spread over the screen: every one, every tenth (rounded up), or the first.
std::vector<std::size_t> changedTiles(std::size_t count, std::int64_t share) {
    std::vector<std::size_t> tiles;
    if (share == 1) return {0};
    const std::size_t step = share == 100 ? 1 : 10;
    for (std::size_t tile = 0; tile < count; tile += step) tiles.push_back(tile);
    return tiles;
}

// Arguments: bits per pixel (32 or 16), the share of tiles changed (100 %, 10 %, or 1 tile).
void Frames(benchmark::State& state) {
    const ScreenLayout& layout = layoutFor(state.range(0));
    ShownFramebuffer shown(layout);
    if (!shown.ready) {
        state.SkipWithError("no frames on this display");
        return;
    }
    skiffscreen& record = *shown.screen->screenstruct();
    const RenderScreen& grid = shown.renderer->frames().renderScreen();
    const std::vector<std::size_t> tiles = changedTiles(grid.tileCount(), state.range(1));
    std::size_t bytesPerFrame = 0;
    for (const std::size_t tile : tiles)
        bytesPerFrame += std::size_t{grid.tile(tile).width} * grid.tile(tile).height * layout.bytesPerPixel;
    QOpenGLFunctions_2_1& gl = functionsOf(shown.view);
    const auto drawFrame = [&] {
        for (const std::size_t tile : tiles) record.tilehaschanged[tile].store(1);
        record.screenhaschanged.store(1);
        shown.view.makeCurrent();
        shown.renderer->render(shown.view);
        gl.glFinish();
    };
    // The first upload into textures that have been drawn from faults in their whole storage
    // page by page (Mesa), once per texture grid: that frame is not the steady state.
    drawFrame();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        const auto start = Clock::now();
        drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    shown.renderer->stopTimer();
    state.counters["process CPU ms"] = perIteration(state, processCpuSeconds() - cpuBefore);
    state.counters["tiles"] = static_cast<double>(tiles.size());
    state.counters["upload MB/s"] =
        benchmark::Counter(static_cast<double>(bytesPerFrame) * static_cast<double>(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
}

// One glTexSubImage2D of the whole framebuffer into one rectangle texture, then glFinish.
void OneTextureUpload(benchmark::State& state) {
    const ScreenLayout& layout = layoutFor(state.range(0));
    ShownFramebuffer shown(layout);
    if (!shown.ready) {
        state.SkipWithError("no frames on this display");
        return;
    }
    skiffscreen& record = *shown.screen->screenstruct();
    QOpenGLFunctions_2_1& gl = functionsOf(shown.view);
    const GLenum type = layout.bytesPerPixel == 2 ? GL_UNSIGNED_SHORT_1_5_5_5_REV : GL_UNSIGNED_INT_8_8_8_8_REV;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, record.bytesperrow / layout.bytesPerPixel);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, frameWidth, frameHeight, 0, GL_BGRA, type,
                    record.localmemory);
    for (auto _ : state) {
        const auto start = Clock::now();
        gl.glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, frameWidth, frameHeight, GL_BGRA, type,
                           record.localmemory);
        gl.glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    gl.glDeleteTextures(1, &texture);
    const double bytes = double{frameWidth} * frameHeight * layout.bytesPerPixel;
    state.counters["upload MB/s"] =
        benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// A whole-framebuffer texture drawn as one quad over the whole window, then glFinish: what the
// OpenGL implementation takes to draw a window of this size, uploads aside.
void BareTexturedQuad(benchmark::State& state) {
    const ScreenLayout& layout = layoutFor(state.range(0));
    ShownFramebuffer shown(layout);
    if (!shown.ready) {
        state.SkipWithError("no frames on this display");
        return;
    }
    skiffscreen& record = *shown.screen->screenstruct();
    QOpenGLFunctions_2_1& gl = functionsOf(shown.view);
    const GLenum type = layout.bytesPerPixel == 2 ? GL_UNSIGNED_SHORT_1_5_5_5_REV : GL_UNSIGNED_INT_8_8_8_8_REV;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
    // The filter the renderer chose for this layout's tiles.
    const GLint filter = shown.renderer->shader() != 0 ? GL_NEAREST : GL_LINEAR;
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, record.bytesperrow / layout.bytesPerPixel);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, frameWidth, frameHeight, 0, GL_BGRA, type,
                    record.localmemory);
    gl.glFinish();
    constexpr float right = frameWidth;
    constexpr float bottom = frameHeight;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.view.makeCurrent();
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture);
        gl.glBegin(GL_QUADS);
        gl.glTexCoord2f(0, bottom);
        gl.glVertex2f(0, bottom);
        gl.glTexCoord2f(right, bottom);
        gl.glVertex2f(right, bottom);
        gl.glTexCoord2f(right, 0);
        gl.glVertex2f(right, 0);
        gl.glTexCoord2f(0, 0);
        gl.glVertex2f(0, 0);
        gl.glEnd();
        gl.glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["process CPU ms"] = perIteration(state, processCpuSeconds() - cpuBefore);
    shown.renderer->stopTimer();
    gl.glDeleteTextures(1, &texture);
}

void MemcpyOfTheFramebuffer(benchmark::State& state) {
    const std::size_t bytes = std::size_t{frameWidth} * frameHeight * static_cast<std::size_t>(state.range(0) / 8);
    std::vector<std::uint8_t> from(bytes, 0x5a), to(bytes);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// Arguments: zoomed (1) or the plain scaled frame (0); the share of tiles changed (100 % or none).
void SmartZoomFrames(benchmark::State& state) {
    const bool zoomed = state.range(0) == 1;
    TestPreferences::isolated().setValue("smartzoomenabled", zoomed);
    ShownFramebuffer shown(ScreenLayout::rgb32, frameWidth, frameHeight, 1280, 720);
    if (!shown.ready) {
        state.SkipWithError("no frames on this display");
        return;
    }
    platform::NotificationCenter::defaultCenter().post(QBXContextDidBecomeKeyNotification,
                                                       &shown.view.openGLContext());
    // The pointer in the middle: all eight border pieces are drawn.
    platform::NotificationCenter::defaultCenter().post(QBXMouseLocationChangedNotification,
                                                       &shown.view.openGLContext(), PointValue{640, 360}.toValue());
    if ((shown.renderer->smartZoom().haszoom() != 0) != zoomed) {
        state.SkipWithError("the zoom is not as asked");
        return;
    }
    skiffscreen& record = *shown.screen->screenstruct();
    const std::size_t tiles = shown.renderer->frames().renderScreen().tileCount();
    QOpenGLFunctions_2_1& gl = functionsOf(shown.view);
    for (auto _ : state) {
        if (state.range(1) == 100) {
            for (std::size_t tile = 0; tile < tiles; ++tile) record.tilehaschanged[tile].store(1);
            record.screenhaschanged.store(1);
        }
        const auto start = Clock::now();
        shown.view.makeCurrent();
        shown.renderer->setNeedsDisplay(true);
        shown.renderer->render(shown.view);
        gl.glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    shown.renderer->stopTimer();
    TestPreferences::isolated().removeValue("smartzoomenabled");
}

enum class Drawing { none, atItsRate, frameAfterFrame };

// The recorded session replayed while the renderer draws its framebuffer as asked.
void Contention(benchmark::State& state, const char* takeName, Drawing drawing) {
    const RecordedSessions::Take& take =
        RecordedSessions::take(SessionRecordingRun::Server::xvnc, RecordingWorkload::Kind::scroll, takeName);
    if (!take.problem.empty()) {
        state.SkipWithError(take.problem.c_str());
        return;
    }
    std::uint64_t framesDrawn = 0;
    const ReadLoopReplay::Companion beside = [&](const std::shared_ptr<SkiffScreen>& screen,
                                                 const std::atomic<bool>& decoding) {
        RendererTestView view;
        SkiffRenderer renderer(screen, view);
        view.setPassListener([&] { ++framesDrawn; });
        view.showAsWindow(screen->width(), screen->height());
        // The read loop's handlers run on this thread: it must keep taking events.
        while (decoding) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (drawing == Drawing::frameAfterFrame) {
                view.makeCurrent();
                renderer.setNeedsDisplay(true);
                renderer.render(view);
                ++framesDrawn;
            }
        }
    };
    const double seconds = drawing == Drawing::none ? ReadLoopReplay::run(state, take.replay)
                                                    : ReadLoopReplay::run(state, take.replay, beside);
    if (state.error_occurred() || seconds <= 0) return;
    const double runs = static_cast<double>(state.iterations());
    state.counters["rects/s"] =
        benchmark::Counter(static_cast<double>(take.summary.rectangles) * runs, benchmark::Counter::kIsRate);
    state.counters["frames drawn/s"] = static_cast<double>(framesDrawn) / (seconds * runs);
}

// CPU time of the whole process (engine threads included) while a connected screen shows nothing new.
void IdleConnectedScreen(benchmark::State& state) {
    if (const auto missing = VncPeer::missingProgram(VncPeer::Kind::xvnc)) {
        state.SkipWithError((*missing + " is not installed").c_str());
        return;
    }
    platform::testpeers::ScratchFolder scratch;
    VncPeer peer(VncPeer::Kind::xvnc, scratch.path(), "1280x800");
    ViewerSession session(peer.port(), "32 bit");
    RendererTestView view;
    auto renderer = std::make_unique<SkiffRenderer>(session.screenObject(), view);
    view.showAsWindow(1280, 800);
    platform::spinEventLoopUntil([&] { return renderer->openglhasbeensetup() && !renderer->frames().timerRunning(); });
    double cpu = 0;
    double seconds = 0;
    int passes = 0;
    view.setPassListener([&] { ++passes; });
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        cpu = processCpuSeconds() - before;
        seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
        state.SetIterationTime(seconds);
    }
    state.counters["CPU ms"] = cpu * 1000.0;
    state.counters["CPU %"] = 100.0 * cpu / seconds;
    state.counters["view passes"] = passes;
    session.disconnect(std::chrono::seconds(10));
    renderer.reset();
}

// Fixed iteration counts: on a software renderer under load a frame can take a second, and each
// pass of a contention case sets up an engine and a window besides; letting the library grow the
// count until a minimum time is reached would call each set-up again and again.
constexpr int frameIterations = 20;
constexpr int copyIterations = 200;
constexpr int contentionPasses = 5;

void registerBenchmarks() {
    for (const std::int64_t bits : {32, 16}) {
        for (const std::int64_t share : {100, 10, 1}) {
            benchmark::RegisterBenchmark("Frames", Frames)
                ->Args({bits, share})
                ->ArgNames({"bits", "tiles%"})
                ->Iterations(frameIterations)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark("Frames/Baseline/BareTexturedQuad", BareTexturedQuad)
            ->Arg(bits)
            ->ArgName("bits")
            ->Iterations(frameIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Frames/Baseline/OneTexSubImage2D", OneTextureUpload)
            ->Arg(bits)
            ->ArgName("bits")
            ->Iterations(copyIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Frames/Baseline/Memcpy", MemcpyOfTheFramebuffer)
            ->Arg(bits)
            ->ArgName("bits")
            ->Iterations(copyIterations)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const std::int64_t share : {100, 0}) {
        benchmark::RegisterBenchmark("SmartZoom/1920x1080In1280x720", SmartZoomFrames)
            ->Args({1, share})
            ->ArgNames({"zoomed", "tiles%"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SmartZoom/Baseline/PlainScaledFrame", SmartZoomFrames)
            ->Args({0, share})
            ->ArgNames({"zoomed", "tiles%"})
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const char* take : {"hextile", "zrle"}) {
        const std::string name = std::string("Contention/XvncScroll/") + take;
        const std::pair<const char*, Drawing> cases[] = {{"/NoRenderer", Drawing::none},
                                                         {"/RendererAtItsRate", Drawing::atItsRate},
                                                         {"/RendererFrameAfterFrame", Drawing::frameAfterFrame}};
        for (const auto& [suffix, drawing] : cases) {
            benchmark::RegisterBenchmark((name + suffix).c_str(), Contention, take, drawing)
                ->Iterations(contentionPasses)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("IdleCost/XvncConnected", IdleConnectedScreen)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace teleskiff

// Frames need a real X display with OpenGL: the program starts its own Xvfb (1920 x 1080) and
// makes its application there, as the display tests do.
int main(int argc, char** argv) {
    const auto xvfb = platform::testpeers::ProcessXvfb::startOrReport();
    if (!xvfb) return 1;
    QApplication application(argc, argv);
    teleskiff::TestPreferences::isolated();
    teleskiff::ProtocolRig::useTestPreferences();
    teleskiff::registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
