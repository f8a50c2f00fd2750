// Input latency end to end: a connection window on the program's own Xvfb, connected to Xvnc.
// Key presses and pointer moves are injected into the window with XTest and timed until the
// KeyPress or MotionNotify arrives on the Xvnc display. Beside them, in the same run: the same
// KeyEvent pushed straight onto the connection's write queue (the engine's part alone, timed to
// the same X event), and one X round trip on each display. Figures are the median and the 99th
// percentile.

#include "ConnectionController.h"
#include "ConnectionTestSupport.h"
#include "MTQueue.h"
#include "NetworkConnection.h"
#include "RecordingEngineApplication.h"
#include "ScratchFolder.h"
#include "SkiffOpenGLView.h"
#include "XTestInput.h"
#include "ProcessXvfb.h"
#include "XvncWithPassword.h"

#include <QApplication>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace teleskiff {
namespace {

using Clock = std::chrono::steady_clock;
using Microseconds = std::chrono::duration<double, std::micro>;

constexpr auto patience = std::chrono::seconds(10);

void reportPercentiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) return;
    std::sort(samples.begin(), samples.end());
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

// The X events that reach the Xvnc display's root window, read on a connection of our own.
class RemoteEvents {
public:
    explicit RemoteEvents(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {
        if (display_ == nullptr) throw std::runtime_error("cannot open " + displayName);
        XSelectInput(display_, DefaultRootWindow(display_), KeyPressMask | PointerMotionMask);
        XSync(display_, False);
    }
    ~RemoteEvents() { XCloseDisplay(display_); }

    Display* display() const { return display_; }

    // Runs the viewer's events until an event of that type arrives; false after the patience.
    bool waitFor(int type) {
        const auto deadline = Clock::now() + patience;
        while (Clock::now() < deadline) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == type) return true;
            }
            QCoreApplication::processEvents();
        }
        return false;
    }

    void drain() {
        XSync(display_, False);
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
        }
    }

private:
    Display* display_;
};

// One connection window with the keyboard focus, as the program makes it.
struct Connection {
    platform::testpeers::ScratchFolder scratch;
    XvncWithPassword xvnc{scratch.path(), "640x480"};
    RecordingEngineApplication application;
    HostEntryHandle entry = HostEntry::make({{"hostname", "latency"}});
    std::weak_ptr<ConnectionController> controller;

    Connection() {
        connectionTestPreferences();
        application.answerWithPassword(XvncWithPassword::password);
        std::shared_ptr<ConnectionController> made =
            ConnectionController::create(loopbackHostSettings("latency", xvnc.port()), entry, application);
        if (!made) throw std::runtime_error("no controller");
        controller = made;
        ConnectionController::startConnectionThread(std::move(made));
        const bool ready = waitUntil([&] {
            const std::shared_ptr<ConnectionController> live = controller.lock();
            if (!live || live->eventManager() == nullptr || live->view() == nullptr) return false;
            if (!live->view()->hasFocus()) live->window()->activateWindow();
            return live->view()->hasFocus();
        });
        if (!ready) throw std::runtime_error("the connection window did not get the focus");
    }

    ~Connection() {
        if (const std::shared_ptr<ConnectionController> live = controller.lock()) live->disconnect();
        waitUntil([&] { return controller.expired(); });
    }

    QPoint viewCentre() const {
        const SkiffOpenGLView& view = *controller.lock()->view();
        return view.mapToGlobal(view.rect().center());
    }
};

// Made by the first benchmark that needs it, and ended before the application goes.
std::unique_ptr<Connection> sharedConnection;

Connection& connection() {
    if (!sharedConnection) sharedConnection = std::make_unique<Connection>();
    return *sharedConnection;
}

void keyThroughTheWindow(benchmark::State& state) {
    Connection& live = connection();
    RemoteEvents remote(live.xvnc.displayName());
    platform::XTestInput input;
    const std::uint32_t key = input.keyCodeOf("AC01");
    std::vector<double> samples;
    for (auto _ : state) {
        remote.drain();
        const auto pressed = Clock::now();
        input.pressKey(key);
        const bool arrived = remote.waitFor(KeyPress);
        const Microseconds latency = Clock::now() - pressed;
        input.releaseKey(key);
        if (!arrived) {
            state.SkipWithError("the key did not arrive");
            break;
        }
        state.SetIterationTime(latency.count() / 1e6);
        samples.push_back(latency.count());
    }
    reportPercentiles(state, samples);
}

void pointerThroughTheWindow(benchmark::State& state) {
    Connection& live = connection();
    RemoteEvents remote(live.xvnc.displayName());
    platform::XTestInput input;
    const QPoint centre = live.viewCentre();
    std::vector<double> samples;
    int step = 0;
    for (auto _ : state) {
        remote.drain();
        const int offset = (++step % 2 == 0) ? 10 : -10;
        const auto moved = Clock::now();
        input.movePointer(centre.x() + offset, centre.y());
        if (!remote.waitFor(MotionNotify)) {
            state.SkipWithError("the move did not arrive");
            break;
        }
        const Microseconds latency = Clock::now() - moved;
        state.SetIterationTime(latency.count() / 1e6);
        samples.push_back(latency.count());
    }
    reportPercentiles(state, samples);
}

// The engine's part alone: a KeyEvent message pushed where the input managers push theirs.
void keyPushedOntoTheQueue(benchmark::State& state) {
    Connection& live = connection();
    RemoteEvents remote(live.xvnc.displayName());
    const std::shared_ptr<MTQueue> queue = live.controller.lock()->networkConnection()->writeQueue();
    const auto keyEvent = [](bool down) {
        return std::vector<std::uint8_t>{4, static_cast<std::uint8_t>(down), 0, 0, 0, 0, 0, XK_b};
    };
    std::vector<double> samples;
    for (auto _ : state) {
        remote.drain();
        const auto pushed = Clock::now();
        queue->push(keyEvent(true));
        const bool arrived = remote.waitFor(KeyPress);
        const Microseconds latency = Clock::now() - pushed;
        queue->push(keyEvent(false));
        if (!arrived) {
            state.SkipWithError("the key did not arrive");
            break;
        }
        state.SetIterationTime(latency.count() / 1e6);
        samples.push_back(latency.count());
    }
    reportPercentiles(state, samples);
}

void roundTrip(benchmark::State& state, Display* display) {
    std::vector<double> samples;
    for (auto _ : state) {
        const auto sent = Clock::now();
        XSync(display, False);
        const Microseconds latency = Clock::now() - sent;
        state.SetIterationTime(latency.count() / 1e6);
        samples.push_back(latency.count());
    }
    reportPercentiles(state, samples);
}

void roundTripOnTheViewersDisplay(benchmark::State& state) {
    Display* display = XOpenDisplay(nullptr);
    roundTrip(state, display);
    XCloseDisplay(display);
}

void roundTripOnTheXvncDisplay(benchmark::State& state) {
    RemoteEvents remote(connection().xvnc.displayName());
    roundTrip(state, remote.display());
}

constexpr int events = 400;
BENCHMARK(keyThroughTheWindow)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(events);
BENCHMARK(pointerThroughTheWindow)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(events);
BENCHMARK(keyPushedOntoTheQueue)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(events);
BENCHMARK(roundTripOnTheViewersDisplay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(events);
BENCHMARK(roundTripOnTheXvncDisplay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(events);

}  // namespace

void endConnection() { sharedConnection.reset(); }

}  // namespace teleskiff

// The connection window needs a real X display with OpenGL and XTest: the program starts its own
// Xvfb and makes its application there.
int main(int argc, char** argv) {
    const auto xvfb = platform::testpeers::ProcessXvfb::startOrReport();
    if (!xvfb) return 1;
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    teleskiff::endConnection();
    benchmark::Shutdown();
    return 0;
}
