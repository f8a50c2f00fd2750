#include "Runtime.h"

#include "Application.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace forgekit {

int Runtime::run(int argc, char** argv, const std::function<void()>& startup) {
    QApplication toolkit(argc, argv);
    // The program decides when it ends (closing its main window), not the last window.
    toolkit.setQuitOnLastWindowClosed(false);
    Application::runHandler(startup);
    std::unique_ptr<Application> application(Application::current());
    if (!application) {
        std::fprintf(stderr, "the program made no application object\n");
        return 1;
    }
    if (auto status = application->quitStatus()) return *status;
    return QApplication::exec();
}

}  // namespace forgekit
