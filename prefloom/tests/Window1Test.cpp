/*
 * Checks the main window against the browser preferences. At open, each check box reads its key
 * through the defaults command, and a click writes only that box's key. A failed write shows one
 * message and puts the box back, and the toolbar box locks the load-progress box on. The fixture
 * starts the program late through an optional, so a test can store values first or choose the
 * executable. A ModalDismisser made before the start collects the texts of the messages shown.
 * Layout and focus order are compared against designed tables.
 */
#include "CommandStandIn.h"
#include "ModalDismisser.h"
#include "StartedPrefloom.h"
#include "SwitchTable.h"
#include "TestHome.h"

#include "ProgramSearch.h"
#include "ScratchFolder.h"

#include <QCheckBox>
#include <QFont>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace prefloom::testing {
namespace {

using platform::plist::Dictionary;
using platform::plist::Value;

const QString errorMessage = QStringLiteral("An error occured - please try again.");

class Window1Test : public ::testing::Test {
protected:
    // emplace destroys any program already started before it starts the new one.
    Window1& start(std::optional<std::filesystem::path> executable = std::nullopt) {
        started_.emplace(std::move(executable));
        return started_->mainWindow();
    }

    forgekit::CheckBox& box(const std::string& name) {
        // An unknown name throws and fails the test, instead of dereferencing a null result.
        auto* found = started_->mainWindow().controlNamed<forgekit::CheckBox>(QString::fromStdString(name));
        if (!found) throw std::runtime_error("no check box " + name);
        return *found;
    }

    static void click(forgekit::RectControl& control) {
        // The click lands 6 pixels from the left at mid-height; for a box 260 by 20 that is (6,
        // 10), inside every control's bounds.
        QTest::mouseClick(control.widget(), Qt::LeftButton, {}, QPoint(6, control.height() / 2));
    }

    // A map keyed by control name makes comparisons independent of the table's order.
    std::map<std::string, bool> shownValues() {
        std::map<std::string, bool> values;
        for (const Switch& s : switchTable()) values[s.control] = box(s.control).value();
        return values;
    }

    static std::map<std::string, bool> allChecked() {
        std::map<std::string, bool> values;
        for (const Switch& s : switchTable()) values[s.control] = true;
        return values;
    }

    TestHome home_;
    std::optional<StartedPrefloom> started_;
};

// Over four starts every key gets an on/off pattern of its own, which its box alone must show.
TEST_F(Window1Test, EachBoxShowsItsOwnKey) {
    const std::vector<Switch>& switches = switchTable();
    std::map<std::string, std::string> patternShown;
    // At start s a key stores bit s of its index. Index 5 (binary 0101) stores true, false, true,
    // false, giving the pattern "1010". Four bits give 16 distinct patterns, enough for the 9
    // keys.
    for (int start = 0; start < 4; ++start) {
        for (std::size_t index = 0; index < switches.size(); ++index)
            home_.storeSafari(switches[index].key, ((index >> start) & 1) != 0);
        this->start();
        for (const Switch& s : switches) patternShown[s.control] += box(s.control).value() ? '1' : '0';
        // The program is reset, so each start reads the newly stored values.
        started_.reset();
    }
    for (std::size_t index = 0; index < switches.size(); ++index) {
        std::string pattern;
        for (int start = 0; start < 4; ++start) pattern += ((index >> start) & 1) != 0 ? '1' : '0';
        EXPECT_EQ(patternShown[switches[index].control], pattern) << switches[index].key;
    }
}

TEST_F(Window1Test, ABoxShowsTheStoredAnswerOfDefaults) {
    struct Case {
        const char* control;
        const char* key;
        Value stored;
        bool checked;
    };
    // An absent key (empty Value) and the number 1 show checked; false and the string "NO" show
    // unchecked.
    const Case cases[] = {
        {"CB_TabsOnTop", "DebugSafari4TabBarIsOnTop", true, true},
        {"CB_CoverFlowInBookmarks", "DebugSafari4IncludeFlowViewInBookmarksView", false, false},
        {"CB_GoogleSuggestions", "DebugSafari4IncludeGoogleSuggest", Value(), true},
        {"CB_FancyURLSuggestions", "DebugSafari4IncludeFancyURLCompletionList", "NO", false},
        {"CB_TopSiteFeatures", "DebugSafari4IncludeTopSites", 1, true},
    };
    for (const Case& c : cases) home_.storeSafari(c.key, c.stored);
    start();
    for (const Case& c : cases) EXPECT_EQ(box(c.control).value(), c.checked) << c.key;
}

// A stand-in for the command prints a literal answer of its own for each key.
TEST_F(Window1Test, OnlyAFirstLineOfExactlyZeroShowsABoxUnchecked) {
    struct Case {
        std::string output;
        int exitStatus;
        bool checked;
    };
    // Only a first line of exactly "0" unchecks: " 0", an empty first line, or "1" above "0" all
    // show checked, and the exit status does not change the result.
    const Case cases[] = {
        {"0\n", 0, false}, {"0", 0, false},      {"1\n", 0, true},  {"", 0, true},  {" 0\n", 0, true},
        {"1\n0\n", 0, true}, {"\n0\n", 0, true}, {"no such key\n", 1, true}, {"0\n", 1, false},
    };
    // There is one case per switch, because case i is the answer given for key i.
    ASSERT_EQ(std::size(cases), switchTable().size());
    platform::testpeers::ScratchFolder answers;
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const std::string key = switchTable()[index].key;
        // Binary mode writes the output byte for byte, so "0" keeps its lack of a newline.
        std::ofstream(answers.path() / key, std::ios::binary) << cases[index].output;
        std::ofstream(answers.path() / (key + ".status")) << cases[index].exitStatus;
    }
    const std::string folder = answers.path().string();
    // The script takes its third argument as the key, prints that key's answer file and exits with
    // the status stored beside it.
    CommandStandIn defaults("defaults", "cat '" + folder + "'/\"$3\"; exit $(cat '" + folder + "'/\"$3\".status)");
    start(defaults.folder() / "prefloom");  // the program runs the defaults beside it
    for (std::size_t index = 0; index < std::size(cases); ++index)
        EXPECT_EQ(box(switchTable()[index].control).value(), cases[index].checked)
            << "output \"" << cases[index].output << "\", status " << cases[index].exitStatus;
}

TEST_F(Window1Test, AClickWritesTheBoxsNewValueAndNothingElse) {
    for (const Switch& s : switchTable()) home_.storeSafari(s.key, true);
    // With the toolbar key false, the load-progress box starts enabled, so it can be clicked too.
    home_.storeSafari("DebugSafari4IncludeToolbarRedesign", false);
    forgekit::ModalDismisser user;
    start();

    Dictionary expected = home_.safariValues();
    // The toolbar box last: checking it also checks the load-progress box, without a write.
    std::vector<Switch> order = switchTable();
    // Element 1, the toolbar box, moves to the end: TabsOnTop, LoadProgressStyle, CoverFlow, and
    // so on through ReportBug, then ToolbarRedesign.
    std::rotate(order.begin() + 1, order.begin() + 2, order.end());
    for (const Switch& s : order) {
        forgekit::CheckBox& clicked = box(s.control);
        const bool before = clicked.value();
        click(clicked);
        EXPECT_EQ(clicked.value(), !before) << s.control;
        // The whole dictionary is compared after every click, which shows that no other key was
        // written.
        expected[s.key] = !before;
        EXPECT_EQ(home_.safariValues(), expected) << s.control;
    }
    // TabsOnTop was unchecked in the loop, so this click stores true again.
    click(box("CB_TabsOnTop"));
    expected["DebugSafari4TabBarIsOnTop"] = true;
    EXPECT_EQ(home_.safariValues(), expected);
    // No message was shown for any of these successful writes.
    EXPECT_TRUE(user.texts().isEmpty());
}

TEST_F(Window1Test, OpeningTheWindowOnlyReads) {
    start();
    // Merely opening the window must not create any preference file.
    EXPECT_TRUE(home_.preferenceFiles().empty());
}

TEST_F(Window1Test, AFailedWriteShowsOneMessageAndSetsTheBoxBack) {
    home_.storeSafari("DebugSafari4IncludeFlowViewInBookmarksView", false);
    forgekit::ModalDismisser user;
    start();
    // The folder is broken only after the start, so reading at open works and only the later
    // writes fail.
    home_.breakPreferencesFolder();

    click(box("CB_TabsOnTop"));
    EXPECT_EQ(user.texts(), QStringList{errorMessage});
    // TabsOnTop has no stored key and shows checked; after the failed write it is set back to
    // checked.
    EXPECT_TRUE(box("CB_TabsOnTop").value());

    click(box("CB_CoverFlowInBookmarks"));
    EXPECT_EQ(user.texts(), (QStringList{errorMessage, errorMessage}));
    // The second failure adds a second message, and the box returns to its stored false.
    EXPECT_FALSE(box("CB_CoverFlowInBookmarks").value());
}

TEST_F(Window1Test, CheckingToolbarRedesignLocksLoadProgressStyleOn) {
    home_.storeSafari("DebugSafari4IncludeToolbarRedesign", false);
    home_.storeSafari("DebugSafari4LoadProgressStyle", false);
    start();
    forgekit::CheckBox& loadProgress = box("CB_LoadProgressStyle");
    EXPECT_TRUE(loadProgress.enabled());
    EXPECT_FALSE(loadProgress.value());

    click(box("CB_ToolbarRedesign"));
    EXPECT_FALSE(loadProgress.enabled());
    EXPECT_TRUE(loadProgress.value());
    // The load-progress box is shown checked, but its stored key keeps false, because no write is
    // made for it.
    EXPECT_EQ(home_.safariValues().at("DebugSafari4LoadProgressStyle"), Value(false));

    click(box("CB_ToolbarRedesign"));
    EXPECT_TRUE(loadProgress.enabled());
    // Unchecking the toolbar box frees the load-progress box but leaves it shown checked.
    EXPECT_TRUE(loadProgress.value());
    EXPECT_EQ(home_.safariValues().at("DebugSafari4IncludeToolbarRedesign"), Value(false));
}

TEST_F(Window1Test, AFailedToolbarRedesignWriteLeavesLoadProgressStyleFree) {
    home_.storeSafari("DebugSafari4IncludeToolbarRedesign", false);
    home_.storeSafari("DebugSafari4LoadProgressStyle", false);
    forgekit::ModalDismisser user;
    start();
    home_.breakPreferencesFolder();

    click(box("CB_ToolbarRedesign"));
    EXPECT_EQ(user.texts(), QStringList{errorMessage});
    EXPECT_FALSE(box("CB_ToolbarRedesign").value());
    EXPECT_TRUE(box("CB_LoadProgressStyle").enabled());
    // The toolbar box is set back, and the load-progress box keeps its enabled state and value.
    EXPECT_FALSE(box("CB_LoadProgressStyle").value());
}

TEST_F(Window1Test, AtOpenTheLockedLoadProgressStyleKeepsItsOwnValue) {
    home_.storeSafari("DebugSafari4IncludeToolbarRedesign", true);
    home_.storeSafari("DebugSafari4LoadProgressStyle", false);
    start();
    // The box is locked but shows its stored false rather than being forced on.
    EXPECT_FALSE(box("CB_LoadProgressStyle").enabled());
    EXPECT_FALSE(box("CB_LoadProgressStyle").value());
}

TEST_F(Window1Test, TheClearButtonDeletesTheRecentSearchesOnly) {
    home_.storeSafari("RecentSearchStrings", platform::plist::Array{"first", "second"});
    home_.storeSafari("DebugSafari4TabBarIsOnTop", false);
    forgekit::ModalDismisser user;
    Window1& window = start();

    click(*window.PB_ClearRecentSearches);
    // Only the recent-search key is removed; the other key and the single domain file remain.
    EXPECT_EQ(home_.safariValues(), (Dictionary{{"DebugSafari4TabBarIsOnTop", false}}));
    EXPECT_EQ(home_.preferenceFiles(), std::vector<std::string>{"com.apple.Safari.plist"});

    const auto shownBefore = shownValues();
    // A second clear, with nothing left to delete, changes no box and shows no message.
    click(*window.PB_ClearRecentSearches);
    EXPECT_EQ(shownValues(), shownBefore);
    EXPECT_TRUE(user.texts().isEmpty());
}

// A defaults on PATH, which would show every box unchecked and take every click, is not ours.
TEST_F(Window1Test, WithoutTheDefaultsCommandEveryBoxIsCheckedAndEveryClickFails) {
    // Printing 0 for every key would leave all boxes unchecked if this command on PATH were used.
    CommandStandIn otherDefaults("defaults", "echo 0");
    platform::testpeers::ScratchFolder emptyProgramFolder;
    forgekit::ModalDismisser user;
    // The program is pointed at a folder with no defaults command beside it.
    start(emptyProgramFolder.path() / "bin" / "prefloom");
    EXPECT_EQ(shownValues(), allChecked());

    int clicks = 0;
    for (const Switch& s : switchTable()) {
        // The load-progress box is locked, because the toolbar box shows checked, so 8 of the 9
        // boxes get a click.
        if (!box(s.control).enabled()) continue;
        click(box(s.control));
        ++clicks;
    }
    EXPECT_EQ(clicks, 8);
    // Each failed click shows exactly one message.
    EXPECT_EQ(user.texts().size(), clicks);
    EXPECT_EQ(user.texts().front(), errorMessage);
    EXPECT_EQ(shownValues(), allChecked());
    EXPECT_FALSE(box("CB_LoadProgressStyle").enabled());
}

TEST_F(Window1Test, WindowAndControlsAreLaidOutAsDesigned) {
    Window1& window = start();
    EXPECT_EQ(window.title(), "Prefloom");
    EXPECT_EQ(window.width(), 300);
    EXPECT_EQ(window.height(), 300);
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window.widget()->minimumSize(), window.widget()->maximumSize());
    EXPECT_NE(window.widget()->findChild<QMenuBar*>(), nullptr);
    EXPECT_EQ(window.menuBar(), started_->app().menuBar());

    struct Row {
        const char* name;
        QRect bounds;
        const char* caption;
        const char* helpTagStart;
    };
    // Rows follow the order of controls(), not vertical position: the load-progress and report-bug
    // rows come last, though they sit at y 66 and 222.
    const Row rows[] = {
        {"CB_TabsOnTop", {20, 14, 260, 20}, "Tabs on Top", "Unchecking this box"},
        {"CB_ToolbarRedesign", {20, 40, 260, 20}, "Toolbar Redesign", "Bestimmt ob das neue Toolbardesign"},
        {"CB_CoverFlowInBookmarks", {20, 92, 260, 20}, "CoverFlow in Bookmarks", "Allows you to enable/disable"},
        {"CB_GoogleSuggestions", {20, 118, 260, 20}, "Google Suggestions", "Bestimmt ob Google"},
        {"CB_FancyURLSuggestions", {20, 144, 260, 20}, "Fancy URL Suggestions", "Controls whether the new URL"},
        {"CB_TopSiteFeatures", {20, 170, 260, 20}, "Top Site Features", "Toogle Top Sites"},
        {"CB_TopSitesDimmedAnimation", {20, 196, 260, 20}, "Top Sites Dimmed Animation", "Enables/Disables the dimming"},
        {"PB_ClearRecentSearches", {20, 260, 200, 20}, "Clear Recent Searches", "Clear the recent searches"},
        {"CB_LoadProgressStyle", {20, 66, 260, 20}, "Use New Load Progress Style", "Controls the page loading"},
        {"CB_ReportBugToolbarItemWasInserted", {20, 222, 260, 20}, "Show \"Report Bugs\" Toolbar item",
         "Enable/Disable the \"Report Bugs\""},
    };
    ASSERT_EQ(window.controls().size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        const forgekit::RectControl& control = *window.controls()[index];
        EXPECT_EQ(control.name(), row.name);
        EXPECT_EQ(control.widget()->geometry(), row.bounds) << row.name;
        // Every control here is a check box or a push button, so the cast to QAbstractButton
        // holds.
        EXPECT_EQ(static_cast<const QAbstractButton*>(control.widget())->text(), row.caption) << row.name;
        EXPECT_TRUE(control.helpTag().startsWith(QString::fromUtf8(row.helpTagStart))) << row.name;
        EXPECT_EQ(control.widget()->font().pointSize(), 10) << row.name;
        EXPECT_FALSE(control.bold()) << row.name;
    }
}

TEST_F(Window1Test, FocusPutsLoadProgressAndReportBugAfterTheButton) {
    Window1& window = start();
    std::vector<QString> order;
    QWidget* widget = window.CB_TabsOnTop->widget();
    // Ten steps cover the ten controls once each, starting at TabsOnTop.
    for (int step = 0; step < 10; ++step) {
        order.push_back(widget->objectName());
        // Widgets in the focus chain that are not named controls, such as the menu bar, are
        // stepped over.
        do widget = widget->nextInFocusChain();
        while (!window.control(widget->objectName()));
    }
    const std::vector<QString> expected = {"CB_TabsOnTop",          "CB_ToolbarRedesign",     "CB_CoverFlowInBookmarks",
                                           "CB_GoogleSuggestions",  "CB_FancyURLSuggestions", "CB_TopSiteFeatures",
                                           "CB_TopSitesDimmedAnimation", "PB_ClearRecentSearches", "CB_LoadProgressStyle",
                                           "CB_ReportBugToolbarItemWasInserted"};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace prefloom::testing
