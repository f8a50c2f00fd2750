#include "FakeBrowser.h"
#include "GlobalProperties.h"
#include "ProcessListLock.h"
#include "StartedPrefloom.h"
#include "TestHome.h"
#include "Window_About.h"
#include "Window_Warning.h"

#include <QTest>

#include <gtest/gtest.h>

namespace prefloom::testing {
namespace {

class StartupWindowsTest : public ::testing::Test {
protected:
    TestHome home_;
};

TEST_F(StartupWindowsTest, WithoutTheBrowserTheAboutBoxAloneStandsCentredInFront) {
    // The shared lock waits out any test holding the exclusive one while its browser-named process
    // runs.
    ProcessListLock noBrowser(ProcessListLock::Mode::Shared);
    StartedPrefloom started;
    Window1& main = started.mainWindow();

    ASSERT_EQ(forgekit::Window::windowCount(), 2);
    auto* about = dynamic_cast<Window_About*>(forgekit::Window::windowAt(0));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(forgekit::Window::windowAt(1), &main);
    EXPECT_TRUE(about->widget()->isVisible());
    // The box stands 55 pixels right of and 22 below the main window's top-left corner.
    EXPECT_EQ(about->left(), main.left() + 55);
    EXPECT_EQ(about->top(), main.top() + 22);
}

TEST_F(StartupWindowsTest, ARunningBrowserBringsTheWarningCentredInFrontOfTheAboutBox) {
    // The exclusive lock is taken before the fake browser starts and released after it ends, so no
    // shared holder can see it.
    ProcessListLock browserAround(ProcessListLock::Mode::Exclusive);
    FakeBrowser browser;
    StartedPrefloom started;
    Window1& main = started.mainWindow();

    ASSERT_EQ(forgekit::Window::windowCount(), 3);
    auto* warning = dynamic_cast<Window_Warning*>(forgekit::Window::windowAt(0));
    ASSERT_NE(warning, nullptr);
    EXPECT_NE(dynamic_cast<Window_About*>(forgekit::Window::windowAt(1)), nullptr);
    EXPECT_EQ(forgekit::Window::windowAt(2), &main);
    EXPECT_EQ(warning->left(), main.left() + 25);
    EXPECT_EQ(warning->top(), main.top() + 50);
    EXPECT_EQ(warning->title(), "Untitled");
    EXPECT_EQ(warning->width(), 250);
    EXPECT_EQ(warning->height(), 200);
    EXPECT_EQ(warning->ST_Warning->text(), kSafariIsRunning());
    EXPECT_TRUE(warning->ST_Warning->bold());
    EXPECT_TRUE(warning->PB_Ok->isDefault());

    QTest::mouseClick(warning->PB_Ok->widget(), Qt::LeftButton);
    EXPECT_TRUE(warning->isClosed());
    // Closing the warning leaves the About box and the main window open, with no quit requested.
    EXPECT_EQ(forgekit::Window::windowCount(), 2);
    EXPECT_FALSE(started.app().quitStatus());
}

// This test takes no lock, because closing the main window must quit whether or not a warning
// opened.
TEST_F(StartupWindowsTest, ClosingTheMainWindowQuitsWhileOtherWindowsAreOpen) {
    StartedPrefloom started;
    started.mainWindow().widget()->close();
    EXPECT_EQ(started.app().quitStatus(), 0);
}

}  // namespace
}  // namespace prefloom::testing
