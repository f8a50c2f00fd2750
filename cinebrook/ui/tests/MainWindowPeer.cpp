// Opens Cinebrook's main window the way a second run of the program does and prints the
// geometry it was restored to:
//   frame X Y WIDTH HEIGHT
//   spvMain SIZE SIZE
//   spvNavi SIZE SIZE
//   spvHead SIZE SIZE
#include "DecliningAlertPresenter.h"
#include "MainInterface.h"

#include <QApplication>
#include <QSplitter>

#include <cstdio>

namespace {

void printSizes(const char* name, const QSplitter* splitter) {
    std::printf("%s", name);
    for (int size : splitter->sizes()) std::printf(" %d", size);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    cinebrook::testing::DecliningAlertPresenter alerts;
    cinebrook::MainInterface interface(alerts);
    cinebrook::MainWindow& window = interface.mainWindow();
    window.show();
    QApplication::processEvents();
    const QRect frame = window.geometry();
    std::printf("frame %d %d %d %d\n", frame.x(), frame.y(), frame.width(), frame.height());
    printSizes("spvMain", window.spvMain());
    printSizes("spvNavi", window.spvNavi());
    printSizes("spvHead", window.spvHead());
    return 0;
}
