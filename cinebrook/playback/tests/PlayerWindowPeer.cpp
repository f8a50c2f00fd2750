// Opens Cinebrook's main interface and its player the way a second run of the program does and
// prints the frame the player window was restored to and the origin of the controller panel:
//   frame X Y WIDTH HEIGHT
//   controller X Y
#include "AlertPresenter.h"
#include "ControllerWindow.h"
#include "FullScreenWindow.h"
#include "MainInterface.h"
#include "PlayerWiring.h"

#include <QApplication>

#include <cstdio>

namespace {

// Nothing is asked in a fresh start; should anything be, the peer declines rather than wait.
class DecliningAlertPresenter : public cinebrook::AlertPresenter {
public:
    int runModal(const cinebrook::Alert& alert) override {
        std::fprintf(stderr, "unexpected alert: %s\n", alert.messageText.toUtf8().constData());
        return cinebrook::firstButtonAnswer + static_cast<int>(alert.buttonTitles.size()) - 1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    DecliningAlertPresenter alerts;
    cinebrook::MainInterface interface(alerts);
    const cinebrook::PlayerWiring wiring(interface, alerts);
    const QRect frame = wiring.player().playerWindow().geometry();
    std::printf("frame %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
    const QPoint controller = wiring.player().controllerWindow().pos();
    std::printf("controller %d %d\n", controller.x(), controller.y());
    return 0;
}
