#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>

// Widgets need an application object; tests draw offscreen unless told otherwise (an Xvfb
// display for OpenGL).
int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
