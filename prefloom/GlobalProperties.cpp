/*
 * Supplies every user-visible text through one helper that asks the framework for a translation
 * under a "GlobalProperties." key and falls back to the built-in text. Nothing is cached, so each
 * call repeats the lookup. The captions and help tags feed Window1's switches and tooltips, the
 * kMenu titles feed MenuBar1, and kErrorCode is shown when a preference write fails.
 */
#include "GlobalProperties.h"

#include "System.h"

namespace prefloom {

namespace {

// The name is read as Latin-1 and the built-in text as UTF-8, so keys must stay ASCII while
// fallbacks may hold any character; for example kAbout looks up "GlobalProperties.kAbout" and
// falls back to "About".
QString localized(const char* name, const char* builtInText) {
    return forgekit::System::localizedString(QStringLiteral("GlobalProperties.") + QLatin1String(name),
                                             QString::fromUtf8(builtInText));
}

}  // namespace

// Each caption below has a matching HelpTag function; Window1 passes both to the same switch as
// its caption and tooltip.
QString kTabsOnTop() { return localized("kTabsOnTop", "Tabs on Top"); }

QString kToolbarRedesign() { return localized("kToolbarRedesign", "Toolbar Redesign"); }

QString kCoverFlowInBookmarks() { return localized("kCoverFlowInBookmarks", "CoverFlow in Bookmarks"); }

QString kGoogleSuggestions() { return localized("kGoogleSuggestions", "Google Suggestions"); }

QString kFancyURLSuggestions() { return localized("kFancyURLSuggestions", "Fancy URL Suggestions"); }

QString kTopSiteFeatures() { return localized("kTopSiteFeatures", "Top Site Features"); }

QString kTopSitesDimmedAnimation() { return localized("kTopSitesDimmedAnimation", "Top Sites Dimmed Animation"); }

// Help tags are tooltip texts; each key is its caption's name with HelpTag appended.
QString kTabsOnTopHelpTag() {
    return localized("kTabsOnTopHelpTag", "Unchecking this box moves the tab bar back to where you expect it to be.");
}

QString kToolbarRedesignHelpTag() {
    return localized("kToolbarRedesignHelpTag",
                     "Bestimmt ob das neue Toolbardesign benutzt wird: das neue Adressfeld mit dem integrierten "
                     "\"Neu Laden\" Knopf links, dem angehängten Lesezeichenknopf, und dem neuen "
                     "Fortschrittsanzeiger.");
}

QString kCoverFlowInBookmarksHelpTag() {
    return localized("kCoverFlowInBookmarksHelpTag",
                     "Allows you to enable/disable the CoverFlow feature in the Bookmarks view.");
}

QString kGoogleSuggestionsHelpTag() {
    return localized("kGoogleSuggestionsHelpTag", "Bestimmt ob Google Vorschläge angezeigt werden.");
}

QString kFancyURLSuggestionsHelpTag() {
    return localized("kFancyURLSuggestionsHelpTag",
                     "Controls whether the new URL completion list should be enabled from the address bar.");
}

QString kTopSiteFeaturesHelpTag() {
    return localized("kTopSiteFeaturesHelpTag", "Toogle Top Sites feature on and off completely");
}

QString kTopSitesDimmedAnimationHelpTag() {
    return localized("kTopSitesDimmedAnimationHelpTag",
                     "Enables/Disables the dimming when you click on a Top Site and it scales the screenshot up to "
                     "fill the screen.");
}

// Shown by Window1 in a message box when writing a preference fails, just before the box is turned
// back.
QString kErrorCode() { return localized("kErrorCode", "An error occured - please try again."); }

// Caption and tooltip of the push button that deletes the recent searches.
QString kClearRecentSearches() { return localized("kClearRecentSearches", "Clear Recent Searches"); }

QString kClearRecentSearchesHelpTag() { return localized("kClearRecentSearchesHelpTag", "Clear the recent searches"); }

QString kLoadProgressStyle() { return localized("kLoadProgressStyle", "Use New Load Progress Style"); }

// Describes the same dependency Window1 enforces: the load-progress box is disabled while the
// toolbar redesign box is checked.
QString kLoadProgressStyleHelpTag() {
    return localized("kLoadProgressStyleHelpTag",
                     "Controls the page loading indicator when you are not using the redesigned toolbar (i.e. when "
                     "\"Toolbar Redesign\" is disabled). If this value is not checked, it will use the Safari 3 "
                     "style of filling up the address bar progressively from left to right with a blue bar. If "
                     "this is enabled while \"Toolbar Redesign\" is not, it will have a circular status indicator "
                     "where the site icon is normally shown.");
}

QString kReportBugToolbarItemWasInserted() {
    return localized("kReportBugToolbarItemWasInserted", "Show \"Report Bugs\" Toolbar item");
}

QString kReportBugToolbarItemWasInsertedHelpTag() {
    return localized("kReportBugToolbarItemWasInsertedHelpTag", "Enable/Disable the \"Report Bugs\" Toolbar Item");
}

// Title of the About item in the File menu.
QString kAbout() { return localized("kAbout", "About"); }

QString kVersion() { return localized("kVersion", "version"); }

QString kAuthor() { return localized("kAuthor", "by Arvid Holm"); }

// The kMenu functions give the titles of MenuBar1's Close item and of the Info menu and its items;
// the File menu and Quit keep fixed titles there.
QString kMenuFileClose() { return localized("kMenuFileClose", "Close"); }

QString kMenuInfo() { return localized("kMenuInfo", "Info"); }

QString kMenuInfoWebsite() { return localized("kMenuInfoWebsite", "Go to Website"); }

QString kMenuInfoContactAuthor() { return localized("kMenuInfoContactAuthor", "Contact Author"); }

QString kVisitTheForgekitWebsite() {
    return localized("kVisitTheForgekitWebsite", "Mit einem Klick zur Forgekit Webseite.");
}

QString kContactAuthor() { return localized("kContactAuthor", "Click to contact Author"); }

QString kMenuGotoForgekit() { return localized("kMenuGotoForgekit", "Mehr über Forgekit erfahren"); }

QString kSafariIsRunning() {
    return localized("kSafariIsRunning",
                     "Safari should not be running when changing its preferences as Safari while running might "
                     "overwrite these changes again. Also changing the preferences will not take effect until "
                     "Safari is restarted.");
}

}  // namespace prefloom
