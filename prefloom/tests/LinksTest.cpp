#include "CommandStandIn.h"
#include "DesktopSession.h"
#include "MenuBar.h"
#include "PrefloomSettings.h"
#include "StartedPrefloom.h"
#include "TestHome.h"
#include "Window_About.h"

#include "ProgramSearch.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace prefloom::testing {
namespace {

// The desktop hands links to xdg-open; a recording one keeps each address it gets.
class LinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // With no display server to run, the test is skipped before anything is made; TearDown
        // then only resets empty pointers.
        if (!platform::testpeers::findProgram("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        desktop_ = std::make_unique<DesktopSession>();
        opened_ = desktop_->scratch() / "opened.txt";
        // printf '%s\n' "$@" writes every argument on its own line and >> appends, so one link
        // gives exactly one line.
        xdgOpen_ = std::make_unique<CommandStandIn>("xdg-open", "printf '%s\\n' \"$@\" >> '" + opened_.string() + "'");
        // argc_ and argv_ are static, so they outlive the QApplication, which needs both to stay
        // valid for its whole life.
        toolkit_ = std::make_unique<QApplication>(argc_, argv_);
        started_ = std::make_unique<StartedPrefloom>();
    }

    void TearDown() override {
        // The program goes before the toolkit that its windows live in, and the session goes last
        // because opened_ lies in its scratch folder.
        started_.reset();
        toolkit_.reset();
        xdgOpen_.reset();
        desktop_.reset();
    }

    // The addresses recorded so far, once there are `count` of them (or the wait ran out).
    std::vector<std::string> openedAddresses(std::size_t count) {
        std::vector<std::string> lines;
        const QDeadlineTimer deadline(30000);
        while (true) {
            // The file is read afresh on every pass, since lines may arrive after the trigger has
            // returned.
            lines.clear();
            std::ifstream file(opened_);
            for (std::string line; std::getline(file, line);) lines.push_back(line);
            // On timeout the shorter list is returned anyway, so the EXPECT that follows reports
            // what did arrive.
            if (lines.size() >= count || deadline.hasExpired()) return lines;
            QTest::qWait(20);
        }
    }

    void choose(const char* itemName) { started_->app().menuBar()->find(itemName)->action()->trigger(); }

    static inline int argc_ = 1;
    static inline char name_[] = "prefloom_desktop_tests";
    static inline char* argv_[] = {name_, nullptr};

    TestHome home_;
    std::unique_ptr<DesktopSession> desktop_;
    std::filesystem::path opened_;
    std::unique_ptr<CommandStandIn> xdgOpen_;
    std::unique_ptr<QApplication> toolkit_;
    std::unique_ptr<StartedPrefloom> started_;
};

const std::string mailLink =
    std::string("mailto:") + settings::authorMailAddress + "?Subject=Prefloom&Body=Hi%20Arvid,";

TEST_F(LinksTest, TheMenuCommandsOpenTheConfiguredAddresses) {
    choose("InfoWebsite");
    EXPECT_EQ(openedAddresses(1), std::vector<std::string>{settings::websiteUrl});
    choose("InfoContactAuthor");
    // The extra parentheses keep the commas in the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(openedAddresses(2), (std::vector<std::string>{settings::websiteUrl, mailLink}));
    choose("InfoGotoForgekit");
    EXPECT_EQ(openedAddresses(3), (std::vector<std::string>{settings::websiteUrl, mailLink, settings::forgekitUrl}));
}

TEST_F(LinksTest, TheAboutBoxsPictureAndAuthorLineAreLinks) {
    Window_About& about = Window_About::Instance();
    QTest::mouseClick(about.Canvas1->widget(), Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_EQ(openedAddresses(1), std::vector<std::string>{settings::forgekitUrl});
    QTest::mouseClick(about.ST_Author->widget(), Qt::LeftButton, {}, QPoint(10, 5));
    EXPECT_EQ(openedAddresses(2), (std::vector<std::string>{settings::forgekitUrl, mailLink}));
}

}  // namespace
}  // namespace prefloom::testing
