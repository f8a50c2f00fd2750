/*
 * Checks the text constants behind the windows and menus. It covers their built-in texts when no
 * translation table is found, the lengths of the long texts, umlauts and straight quotes, and
 * lookup in a translation table whose keys carry the "GlobalProperties." prefix. It also checks
 * that the German table shipped with the program reaches the menu bar. Locale and executable path
 * are set before each Application is made, since both decide which table is read.
 */
#include "Application.h"
#include "GlobalProperties.h"
#include "MenuBar1.h"
#include "TestHome.h"

#include "ScratchFolder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace prefloom::testing {
namespace {

namespace fs = std::filesystem;

// Each entry holds one text function, its name for failure messages and the duplicate check, and
// its expected untranslated text.
struct Constant {
    QString (*function)();
    const char* name;
    const char* builtInText;
};

// Every text constant, in the module's order, with its built-in text.
const Constant constants[] = {
        {kTabsOnTop, "kTabsOnTop", "Tabs on Top"},
        {kToolbarRedesign, "kToolbarRedesign", "Toolbar Redesign"},
        {kCoverFlowInBookmarks, "kCoverFlowInBookmarks", "CoverFlow in Bookmarks"},
        {kGoogleSuggestions, "kGoogleSuggestions", "Google Suggestions"},
        {kFancyURLSuggestions, "kFancyURLSuggestions", "Fancy URL Suggestions"},
        {kTopSiteFeatures, "kTopSiteFeatures", "Top Site Features"},
        {kTopSitesDimmedAnimation, "kTopSitesDimmedAnimation", "Top Sites Dimmed Animation"},
        {kTabsOnTopHelpTag, "kTabsOnTopHelpTag", "Unchecking this box moves the tab bar back to where you expect it to be."},
        {kToolbarRedesignHelpTag, "kToolbarRedesignHelpTag", "Bestimmt ob das neue Toolbardesign benutzt wird: das neue Adressfeld mit dem integrierten \"Neu Laden\" Knopf links, dem angehängten Lesezeichenknopf, und dem neuen Fortschrittsanzeiger."},
        {kCoverFlowInBookmarksHelpTag, "kCoverFlowInBookmarksHelpTag", "Allows you to enable/disable the CoverFlow feature in the Bookmarks view."},
        {kGoogleSuggestionsHelpTag, "kGoogleSuggestionsHelpTag", "Bestimmt ob Google Vorschläge angezeigt werden."},
        {kFancyURLSuggestionsHelpTag, "kFancyURLSuggestionsHelpTag", "Controls whether the new URL completion list should be enabled from the address bar."},
        {kTopSiteFeaturesHelpTag, "kTopSiteFeaturesHelpTag", "Toogle Top Sites feature on and off completely"},
        {kTopSitesDimmedAnimationHelpTag, "kTopSitesDimmedAnimationHelpTag", "Enables/Disables the dimming when you click on a Top Site and it scales the screenshot up to fill the screen."},
        {kErrorCode, "kErrorCode", "An error occured - please try again."},
        {kClearRecentSearches, "kClearRecentSearches", "Clear Recent Searches"},
        {kClearRecentSearchesHelpTag, "kClearRecentSearchesHelpTag", "Clear the recent searches"},
        {kLoadProgressStyle, "kLoadProgressStyle", "Use New Load Progress Style"},
        {kLoadProgressStyleHelpTag, "kLoadProgressStyleHelpTag", "Controls the page loading indicator when you are not using the redesigned toolbar (i.e. when \"Toolbar Redesign\" is disabled). If this value is not checked, it will use the Safari 3 style of filling up the address bar progressively from left to right with a blue bar. If this is enabled while \"Toolbar Redesign\" is not, it will have a circular status indicator where the site icon is normally shown."},
        {kReportBugToolbarItemWasInserted, "kReportBugToolbarItemWasInserted", "Show \"Report Bugs\" Toolbar item"},
        {kReportBugToolbarItemWasInsertedHelpTag, "kReportBugToolbarItemWasInsertedHelpTag", "Enable/Disable the \"Report Bugs\" Toolbar Item"},
        {kAbout, "kAbout", "About"},
        {kVersion, "kVersion", "version"},
        {kAuthor, "kAuthor", "by Arvid Holm"},
        {kMenuFileClose, "kMenuFileClose", "Close"},
        {kMenuInfo, "kMenuInfo", "Info"},
        {kMenuInfoWebsite, "kMenuInfoWebsite", "Go to Website"},
        {kMenuInfoContactAuthor, "kMenuInfoContactAuthor", "Contact Author"},
        {kVisitTheForgekitWebsite, "kVisitTheForgekitWebsite", "Mit einem Klick zur Forgekit Webseite."},
        {kContactAuthor, "kContactAuthor", "Click to contact Author"},
        {kMenuGotoForgekit, "kMenuGotoForgekit", "Mehr über Forgekit erfahren"},
        {kSafariIsRunning, "kSafariIsRunning", "Safari should not be running when changing its preferences as Safari while running might overwrite these changes again. Also changing the preferences will not take effect until Safari is restarted."},
};

// A German locale for the test's life.
class GermanLocale {
public:
    // previous_ is initialised before this body runs, so it saves the default locale as it was
    // before the switch.
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

TEST(GlobalPropertiesTest, WithoutTranslationsEveryTextIsItsBuiltInText) {
    forgekit::Application application("Prefloom", "1.0.0");
    // An executable under a missing folder leaves no translation table to find, so every function
    // must return its built-in text.
    application.setExecutableFile(forgekit::FolderItem("/nonexistent/bin/prefloom"));
    std::set<std::string> names;
    for (const Constant& constant : constants) {
        EXPECT_EQ(constant.function(), QString::fromUtf8(constant.builtInText)) << constant.name;
        names.insert(constant.name);
    }
    // Thirty-two distinct names show that the table lists each constant exactly once.
    EXPECT_EQ(names.size(), 32u);
}

TEST(GlobalPropertiesTest, TheLongTextsAreWhole) {
    // size counts UTF-16 units, in which each umlaut counts as one, so a truncated text would give
    // a smaller number.
    EXPECT_EQ(kToolbarRedesignHelpTag().size(), 184);
    EXPECT_EQ(kTopSitesDimmedAnimationHelpTag().size(), 109);
    EXPECT_EQ(kLoadProgressStyleHelpTag().size(), 398);
    EXPECT_EQ(kSafariIsRunning().size(), 197);
}

TEST(GlobalPropertiesTest, UmlautsAreLettersAndQuotesStayStraight) {
    // The umlauts must come through as single letters, not as broken byte sequences.
    EXPECT_TRUE(kGoogleSuggestionsHelpTag().contains(QChar(0xE4)));
    EXPECT_TRUE(kToolbarRedesignHelpTag().contains(QChar(0xE4)));
    EXPECT_TRUE(kMenuGotoForgekit().contains(QChar(0xFC)));
    EXPECT_TRUE(kReportBugToolbarItemWasInserted().contains(QStringLiteral("\"Report Bugs\"")));
    EXPECT_TRUE(kToolbarRedesignHelpTag().contains(QStringLiteral("\"Neu Laden\"")));
    EXPECT_TRUE(kLoadProgressStyleHelpTag().contains(QStringLiteral("\"Toolbar Redesign\"")));
}

TEST(GlobalPropertiesTest, ATranslationChangesOnlyTheTextsItCovers) {
    platform::testpeers::ScratchFolder bundle;
    fs::create_directories(bundle.path() / "share" / "prefloom" / "translations");
    std::ofstream(bundle.path() / "share" / "prefloom" / "translations" / "de.json")
        << R"({"GlobalProperties.kAbout": "Info-Fenster", "GlobalProperties.kErrorCode": "Fehler", "kTabsOnTop": "x"})";
    // The locale is set before the application is made and outlives it, because locals end in
    // reverse order.
    GermanLocale german;
    forgekit::Application application("Prefloom", "1.0.0");
    // The executable file itself is never created; its path alone places the table at
    // bundle/share/prefloom/translations/de.json.
    application.setExecutableFile(forgekit::FolderItem(bundle.path() / "bin" / "prefloom"));
    for (const Constant& constant : constants) {
        const std::string name = constant.name;
        const QString expected = name == "kAbout"       ? QString("Info-Fenster")
                                 : name == "kErrorCode" ? QString("Fehler")
                                                        : QString::fromUtf8(constant.builtInText);
        EXPECT_EQ(constant.function(), expected) << name;
    }
}

// The German table shipped in share/prefloom beside bin/, where the test runs.
TEST(GlobalPropertiesTest, TheShippedGermanTableTranslatesTheMenus) {
    GermanLocale german;
    forgekit::Application application("Prefloom", "1.0.0");
    EXPECT_EQ(kAbout(), QString::fromUtf8("Über"));
    EXPECT_TRUE(kSafariIsRunning().startsWith("Safari sollte nicht laufen"));
    EXPECT_EQ(kGoogleSuggestionsHelpTag(), QString::fromUtf8("Bestimmt ob Google Vorschläge angezeigt werden."));

    // Menu items are found by name. About, FileClose and InfoWebsite come out translated, while
    // FileMenu and FileQuit keep their English texts with the & mnemonic marks.
    MenuBar1 menus;
    EXPECT_EQ(menus.find("About")->text(), QString::fromUtf8("Über"));
    EXPECT_EQ(menus.find("FileClose")->text(), QString::fromUtf8("Schließen"));
    EXPECT_EQ(menus.find("InfoWebsite")->text(), "Zur Webseite");
    EXPECT_EQ(menus.find("FileMenu")->text(), "&File");
    EXPECT_EQ(menus.find("FileQuit")->text(), "&Quit");
}

}  // namespace
}  // namespace prefloom::testing
