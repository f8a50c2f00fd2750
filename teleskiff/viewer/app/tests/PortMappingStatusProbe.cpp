// Run inside a test's LAN network namespace, behind a gateway the test started: the
// application controller as the program has it (listener on every interface, a port mapper
// with the program's own settings; discovery is not used) with reverse connections and port
// mapping on. Prints the status line once the mapper has finished ("status=..."), then quits as
// the program does and prints whether the connections and the mapper ended in time ("quit=1").
//
// Given a first retry in milliseconds as well, the mapper tries a failed round again that soon
// (doubling up to ten times as long), and the probe prints each line a finished round shows
// until one shows a public mapping, or a minute passes.

#include "ClientSocketIO.h"
#include "ConnectionTestSupport.h"
#include "ConnectionsController.h"
#include "CountingBeeper.h"
#include "MainInterface.h"
#include "PreferenceKeys.h"
#include "RecordingEngineApplication.h"
#include "ScriptedAlertPresenter.h"
#include "ScriptedDiscoveryBackend.h"

#include <QApplication>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int longestRetryFactor = 10;

platform::portmap::PortMapper::Options mapperOptions(int argc, char** argv) {
    platform::portmap::PortMapper::Options options;
    if (argc == 3) {
        const std::chrono::milliseconds firstRetry(std::atoi(argv[2]));
        options.timing.firstRetry = firstRetry;
        options.timing.longestRetry = firstRetry * longestRetryFactor;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace teleskiff;
    if (argc != 2 && argc != 3) {
        std::fputs("usage: teleskiff_port_mapping_status_probe PORT [FIRST_RETRY_MS]\n", stderr);
        return 2;
    }
    const bool followRetries = argc == 3;
    QApplication application(argc, argv);
    platform::Defaults& preferences = connectionTestPreferences();
    preferences.setValue(PreferenceKeys::reversePortNumber, std::atoi(argv[1]));
    preferences.setValue(PreferenceKeys::allowReverseConnection, true);
    preferences.setValue(PreferenceKeys::allowReversePortMapping, true);
    MainInterface interface(preferences);
    RecordingEngineApplication engineApplication;
    CountingBeeper beeper;
    testing::ScriptedAlertPresenter alerts;
    platform::bonjour::ScriptedDiscoveryBackend discovery;
    platform::portmap::PortMapper mapper(mapperOptions(argc, argv));
    ConnectionsController controller(interface, preferences, engineApplication, beeper, alerts, discovery, mapper,
                                     &listenOnTCPPort);
    controller.setupReverseConnection();

    const auto statusLine = [&interface] { return interface.portmapperTextfield()->text().toStdString(); };
    std::string printed;
    const bool finished = waitUntil([&] {
        const std::string line = statusLine();
        if (line == ConnectionsController::tryingPortMappingText || line == ConnectionsController::checkingPortStatusText)
            return false;
        if (line != printed) {
            std::printf("status=%s\n", line.c_str());
            std::fflush(stdout);
            printed = line;
        }
        return !followRetries || line.rfind("vnc://", 0) == 0;
    });
    if (!finished) std::printf("status=(still working)\n");
    std::printf("quit=%d\n", controller.applicationWillTerminate() ? 1 : 0);
    return 0;
}
