// A live resize of Cinebrook's library window, offscreen: each step resizes the window by a few
// pixels and paints it whole into an image, at about 1920 x 1080 and 3840 x 2160, with the gray
// theme (the strip and base colour painted under the window's children) beside the same window
// without a theme.

#include "CinebrookBench.h"
#include "Cinebrook_AppDelegate.h"
#include "MainWindow.h"
#include "PolishedWindow.h"
#include "UserDefaultsExtension.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

namespace prefs = cinebrook::userDefaultsExtension_;

QSize sizeOf(int arg) { return arg == 0 ? QSize(1920, 1080) : QSize(3840, 2160); }

// Steps of a resize that grows and shrinks by 8 pixels each way around the size.
void resizeAndRepaint(benchmark::State& state, int themeNo) {
    prefs::setDefaultIntValue(themeNo, QStringLiteral("optWindowThemeNo"));
    cinebrook::MainWindow window;
    window.polishedWindow().changeWindowTheme();
    const QSize size = sizeOf(static_cast<int>(state.range(0)));
    window.resize(size);
    QImage canvas(size + QSize(64, 64), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const int offset = (step++ % 8) * 8;
        const auto start = std::chrono::steady_clock::now();
        window.resize(size + QSize(offset, offset));
        QPainter painter(&canvas);
        window.render(&painter);
        painter.end();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["width"] = size.width();
}

void BM_ThemedResizeRepaint(benchmark::State& state) { resizeAndRepaint(state, 1); }
void BM_BaselineUnthemedResizeRepaint(benchmark::State& state) { resizeAndRepaint(state, 0); }

BENCHMARK(BM_ThemedResizeRepaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_BaselineUnthemedResizeRepaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    return CinebrookBench::runBenchmarks(argc, argv, CinebrookBench::Application::Widgets,
                                         [] { cinebrook::Cinebrook_AppDelegate::setupDefaults(); });
}
