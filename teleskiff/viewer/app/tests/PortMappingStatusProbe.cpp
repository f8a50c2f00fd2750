// Run inside a test's LAN network namespace, behind a gateway the test started: the
// application controller as the program has it (listener on every interface, the process's port
// mapper; discovery is not used) with reverse connections and port mapping on. Prints the status line once the mapper
// has finished ("status=..."), then quits as the program does and prints whether the
// connections and the mapper ended in time ("quit=1").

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

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    using namespace teleskiff;
    if (argc != 2) {
        std::fputs("usage: teleskiff_port_mapping_status_probe PORT\n", stderr);
        return 2;
    }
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
    ConnectionsController controller(interface, preferences, engineApplication, beeper, alerts, discovery,
                                     platform::portmap::PortMapper::shared(), &listenOnTCPPort);
    controller.setupReverseConnection();

    const auto statusLine = [&interface] { return interface.portmapperTextfield()->text().toStdString(); };
    const bool finished = waitUntil([&] {
        const std::string line = statusLine();
        return line != ConnectionsController::tryingPortMappingText && line != ConnectionsController::checkingPortStatusText;
    });
    std::printf("status=%s\n", finished ? statusLine().c_str() : "(still working)");
    std::printf("quit=%d\n", controller.applicationWillTerminate() ? 1 : 0);
    return 0;
}
