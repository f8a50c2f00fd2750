#include "DialogAlertPresenter.h"
#include "HugePageHeap.h"
#include "Log.h"
#include "MainInterface.h"
#include "PlayerWiring.h"
#include "ProgramIcon.h"
#include "QuitSignalHandler.h"
#include "RunningInstance.h"
#include "StoreFolderLock.h"
#include "UserDefaultsExtension.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kLibraryHeapSpan = std::size_t{512} << 20;

// The lock on the store folder is held by another process (another machine sharing the home
// folder, or a Cinebrook that no longer answers): say so, and leave the store alone.
int refuseSecondWriter(cinebrook::AlertPresenter& alerts, const QString& folder, const QString& failure) {
    platform::logMessage("The library in %s is in use (%s)", qUtf8Printable(folder), qUtf8Printable(failure));
    alerts.runModal({QStringLiteral("Cinebrook is already running."),
                     QStringLiteral("Another Cinebrook uses the library in \"%1\". Quit it first, then start "
                                    "Cinebrook again.")
                         .arg(folder),
                     {QStringLiteral("Quit")},
                     QStringLiteral("icon_stop")});
    return 1;
}

void bringForward(QWidget& window) {
    window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Cinebrook"));
    QApplication::setWindowIcon(platform::ProgramIcon::load());
    // Closing the last shown window quits through the quit sequence (LastWindowCloseWatcher).
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setLogIdentity("cinebrook");

    const QString instanceSocket = platform::RunningInstance::socketPath(QStringLiteral("Cinebrook"));
    if (platform::RunningInstance::askToComeForward(instanceSocket)) return 0;
    cinebrook::DialogAlertPresenter alerts;
    const QString storeFolder = cinebrook::userDefaultsExtension_::getAppSupportFolderPath();
    const cinebrook::StoreFolderLock storeLock(storeFolder);
    if (!storeLock.isHeld()) return refuseSecondWriter(alerts, storeFolder, storeLock.failure());

    // The library's records are built in one go at the start; a large library touches a few
    // hundred megabytes of heap, which huge pages bring in with a few hundred faults instead of
    // tens of thousands. Only the start asks for it: the span is used as records fill it.
    platform::heap::reserveHugePageHeap(kLibraryHeapSpan);
    cinebrook::MainInterface interface(alerts);
    const cinebrook::PlayerWiring player(interface, alerts);
    // Under the store lock no other Cinebrook of this user listens: a socket there is left from one
    // that ended.
    platform::RunningInstance runningInstance;
    runningInstance.listen([&interface] { bringForward(interface.mainWindow()); }, instanceSocket);
    const cinebrook::QuitSignalHandler quitSignals([&interface] { return interface.terminate(); });
    interface.mainWindow().show();
    const int status = QApplication::exec();
    // What is worth keeping is on disk by now: the quit sequence saved the library,
    // preferences are written as they change, windows stored their frames as they closed, and
    // the system drops the store folder's lock with the process. Freeing a large library
    // object by object would take longer than all of that, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(status);
}
