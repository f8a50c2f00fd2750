// Teleskiff's process start: the crash handler, the preparations that must come before any
// thread or window, the hand-over to a copy already running, the preference defaults with the
// cleaned host list, then the host list window and the event loop. Quitting ends every
// connection before the process goes.

#include "AvahiBackend.h"
#include "Beeper.h"
#include "ClientSocketIO.h"
#include "ConnectionsController.h"
#include "HostListWindow.h"
#include "MainInterface.h"
#include "OpenGLWarmUp.h"
#include "ProcessStart.h"
#include "ProgramIcon.h"
#include "ProgramName.h"
#include "QBXCrashReporter.h"
#include "QBXDialogAlertPresenter.h"
#include "RunningInstance.h"
#include "UserDefaultsLoader.h"
#include "ViewerEngineApplication.h"
#include "WindowMenu.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    using namespace teleskiff;
    QBXCrashReporter::installCrashHandler();
    ProcessStart::ignoreBrokenPipe();
    ProcessStart::seedRandomGenerator();
    ProcessStart::keepFreedMemory();
    if (!ProcessStart::displayReachable()) {
        std::fprintf(stderr, "%s\n", ProcessStart::cannotConnectToDisplayText);
        return EXIT_FAILURE;
    }

    const std::unique_ptr<QApplication> application = ProcessStart::makeApplication(argc, argv);
    QApplication::setApplicationName("Teleskiff");
    // One copy per user: two would each write their own host list over the other's. A later start
    // shows the running copy's host list, as Window > Teleskiff does, and ends before it touches
    // that copy's cache or preferences or opens a port.
    QPointer<QWidget> hostList;
    platform::RunningInstance runningInstance;
    if (runningInstance.claim([&hostList] { WindowMenu::bringForward(hostList); },
                              platform::RunningInstance::socketPath(programName)) ==
        platform::RunningInstance::Claim::handedOver)
        return EXIT_SUCCESS;
    ProcessStart::removeCacheFolder();
    QApplication::setWindowIcon(platform::ProgramIcon::load());
    if (!UserDefaultsLoader::initialize()) std::fputs("Teleskiff: the preference defaults cannot be read\n", stderr);
    platform::Defaults& preferences = UserDefaultsLoader::preferences();
    // OpenGL gets ready for the first connection window while the host list is made: loading the
    // driver holds the dynamic loader for a third of a second, and a double click soon after the
    // list shows would otherwise wait for all of it. The list shows a little later for it.
    OpenGLWarmUp warmUp;

    MainInterface interface(preferences);
    hostList = &interface.serverListWindow();
    ViewerEngineApplication engineApplication;
    QBXDialogAlertPresenter alerts;
    platform::bonjour::AvahiBackend discovery;
    // The listener for reverse connections listens on every interface, as servers elsewhere
    // must reach it.
    ConnectionsController controller(interface, preferences, engineApplication, Beeper::system(), alerts, discovery,
                                     platform::portmap::PortMapper::shared(), &listenOnTCPPort);
    interface.serverListWindow().show();
    QTimer::singleShot(0, &controller, [&controller] { controller.applicationDidFinishLaunching(); });

    const int status = QApplication::exec();
    warmUp.finish();
    if (!controller.applicationWillTerminate()) {
        // A connection still running would race the teardown of the program's statics.
        preferences.synchronize();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
