// Opens Cinebrook's main interface and its player the way a second run of the program does and
// prints the frame the player window was restored to and the origin of the controller panel:
//   frame X Y WIDTH HEIGHT
//   controller X Y
#include "ControllerWindow.h"
#include "DecliningAlertPresenter.h"
#include "FullScreenWindow.h"
#include "MainInterface.h"
#include "PlayerWiring.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    cinebrook::testing::DecliningAlertPresenter alerts;
    cinebrook::MainInterface interface(alerts);
    const cinebrook::PlayerWiring wiring(interface, alerts);
    const QRect frame = wiring.player().playerWindow().geometry();
    std::printf("frame %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
    const QPoint controller = wiring.player().controllerWindow().pos();
    std::printf("controller %d %d\n", controller.x(), controller.y());
    return 0;
}
