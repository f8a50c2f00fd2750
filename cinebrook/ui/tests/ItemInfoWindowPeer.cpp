// Makes Cinebrook's main interface the way a second run of the program does and prints where
// the information panel and the thumbnail settings window were restored to:
//   info X Y WIDTH HEIGHT
//   thumbs X Y
#include "DecliningAlertPresenter.h"
#include "MainInterface.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    cinebrook::testing::DecliningAlertPresenter alerts;
    cinebrook::MainInterface interface(alerts);
    const QRect info = interface.infoWindow().geometry();
    const QPoint thumbs = interface.thumbsSettingWindow().geometry().topLeft();
    std::printf("info %d %d %d %d\n", info.x(), info.y(), info.width(), info.height());
    std::printf("thumbs %d %d\n", thumbs.x(), thumbs.y());
    return 0;
}
