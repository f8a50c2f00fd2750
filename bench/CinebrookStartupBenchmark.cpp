// The Cinebrook program started as a user starts it, on an X server of its own, with a library
// of 100,000 items: from the start until its main window is on the screen with something drawn
// in it, beside the same program with an empty library (what any start costs: linking, Qt, the
// windows) and beside loading the same store alone in this process.

#include "LibraryObjectModel.h"
#include "LibraryStoreFile.h"
#include "ObjectContext.h"
#include "PeerProcess.h"
#include "ScratchFolder.h"
#include "XvfbServer.h"

#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Where the build put the program (defined in a source the build makes).
extern const char* const cinebrookProgram;

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::StoreCoordinator;
using Clock = std::chrono::steady_clock;

constexpr auto kStartDeadline = std::chrono::minutes(2);
constexpr auto kLookInterval = std::chrono::milliseconds(10);

platform::testpeers::ScratchFolder& scratch() {
    static platform::testpeers::ScratchFolder folder;
    return folder;
}

// One user's folders per library size, so that each run finds the store where the program looks.
std::filesystem::path userFolder(int items) { return scratch().path() / ("user-" + std::to_string(items)); }
std::filesystem::path dataFolder(int items) { return userFolder(items) / "data"; }
std::filesystem::path storePath(int items) { return dataFolder(items) / "Cinebrook" / "Cinebrook.xml"; }

void makeStore(int items) {
    for (const char* folder : {"home", "config", "runtime", "data/Cinebrook"})
        std::filesystem::create_directories(userFolder(items) / folder);
    std::filesystem::permissions(userFolder(items) / "runtime", std::filesystem::perms::owner_all);
    LibraryStoreFile::write(QString::fromStdString(storePath(items).string()), items);
}

// The program's top-level window with something drawn in it: mapped, and its pixels not all one
// colour.
class WindowWatch {
public:
    explicit WindowWatch(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
    }
    ~WindowWatch() { XCloseDisplay(display_); }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool mainWindowDrawn() {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return false;
        bool drawn = false;
        for (unsigned int i = 0; i < count && !drawn; ++i) drawn = isDrawnMainWindow(children[i]);
        if (children != nullptr) XFree(children);
        return drawn;
    }

private:
    bool isDrawnMainWindow(Window window) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window, &attributes) || attributes.map_state != IsViewable) return false;
        if (attributes.width < 400 || attributes.height < 300) return false;  // menus, tooltips
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) return false;
        const unsigned long first = XGetPixel(image, 0, 0);
        bool varied = false;
        for (int y = 0; y < attributes.height && !varied; y += 7)
            for (int x = 0; x < attributes.width && !varied; x += 7) varied = XGetPixel(image, x, y) != first;
        XDestroyImage(image);
        return varied;
    }

    Display* display_;
};

platform::testpeers::XvfbServer& xServer() {
    static platform::testpeers::XvfbServer server(scratch().path() / "xvfb.log", {"-screen", "0", "1920x1080x24"});
    return server;
}

void startUntilDrawn(benchmark::State& state, int items) {
    WindowWatch watch(xServer().displayName());
    const std::filesystem::path user = userFolder(items);
    const std::vector<std::string> environment = {
        "DISPLAY=" + xServer().displayName(), "QT_QPA_PLATFORM=xcb", "HOME=" + (user / "home").string(),
        "XDG_CONFIG_HOME=" + (user / "config").string(), "XDG_DATA_HOME=" + dataFolder(items).string(),
        "XDG_RUNTIME_DIR=" + (user / "runtime").string()};
    for (auto _ : state) {
        const auto start = Clock::now();
        platform::testpeers::PeerProcess program({{cinebrookProgram}, environment, {}, scratch().path() / "cinebrook.log"});
        while (!watch.mainWindowDrawn()) {
            if (!program.isRunning()) throw std::runtime_error("the program ended: " + program.logText());
            if (Clock::now() - start > kStartDeadline) throw std::runtime_error("no window drawn: " + program.logText());
            // Looking at the screen costs the X server work the program is waiting for: not too often.
            std::this_thread::sleep_for(kLookInterval);
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        program.stop();
    }
    state.SetLabel(std::to_string(items) + " items");
}

void BM_StartUntilMainWindowDrawn(benchmark::State& state) { startUntilDrawn(state, static_cast<int>(state.range(0))); }

void BM_BaselineStoreLoadAlone(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const auto start = Clock::now();
        auto coordinator = std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel());
        if (!coordinator->addXmlStore(QString::fromStdString(storePath(items).string()))) state.SkipWithError("no load");
        auto context = std::make_unique<ObjectContext>(coordinator);
        benchmark::DoNotOptimize(context->fetch({QStringLiteral("filelist")}).size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        context.release();  // as the program, which never frees its library
    }
}

BENCHMARK(BM_StartUntilMainWindowDrawn)->Arg(0)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineStoreLoadAlone)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    try {
        makeStore(0);
        makeStore(100000);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
    return 0;
}
