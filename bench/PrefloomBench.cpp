// Prefloom's start-up costs: the `defaults` command runs nine times (and `ps` once) before the
// user can click, so its start-up time, through the program's own shell runner, is printed
// beside that of /bin/true run the same way; and the time to open the main window (start-up
// steps to a built Window1 with its About box) beside ten /bin/true runs, the floor set by
// starting its ten commands.

#include "Application.h"
#include "Shell.h"
#include "Startup.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void runThroughShell(benchmark::State& state, const QString& commandLine, int times) {
    forgekit::Application application("PrefloomBench", "1.0.0");
    for (auto _ : state) {
        for (int run = 0; run < times; ++run) {
            forgekit::Shell shell;
            shell.setMode(0);
            shell.execute(commandLine);
            benchmark::DoNotOptimize(shell.errorCode());
        }
    }
}

void BM_BinTrueStartup(benchmark::State& state) { runThroughShell(state, "/bin/true", 1); }

void BM_DefaultsReadStartup(benchmark::State& state) {
    runThroughShell(state, "defaults read com.apple.Safari DebugSafari4TabBarIsOnTop -bool", 1);
}

void BM_TenBinTrueStartups(benchmark::State& state) { runThroughShell(state, "/bin/true", 10); }

void BM_OpenWindow1(benchmark::State& state) {
    for (auto _ : state) {
        prefloom::_Startup();
        state.PauseTiming();
        delete forgekit::Application::current();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_BinTrueStartup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultsReadStartup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenBinTrueStartups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWindow1)->Unit(benchmark::kMillisecond);

}  // namespace

// Offscreen, with a preferences folder of its own so the user's stay untouched; the benchmark
// lives in bin/, beside `defaults`, as the program does.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string home = (std::filesystem::temp_directory_path() / "prefloom-bench-XXXXXX").string();
    if (!::mkdtemp(home.data())) return 1;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    QApplication toolkit(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(home);
    return 0;
}
