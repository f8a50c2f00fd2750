#pragma once

#include <QString>

// Every text of Prefloom that a translation may change. Each function looks its text up under
// "GlobalProperties." and its own name on every call, and gives the built-in text when the
// user's language has no translation of it.
namespace prefloom {

QString kTabsOnTop();
QString kToolbarRedesign();
QString kCoverFlowInBookmarks();
QString kGoogleSuggestions();
QString kFancyURLSuggestions();
QString kTopSiteFeatures();
QString kTopSitesDimmedAnimation();
QString kTabsOnTopHelpTag();
QString kToolbarRedesignHelpTag();
QString kCoverFlowInBookmarksHelpTag();
QString kGoogleSuggestionsHelpTag();
QString kFancyURLSuggestionsHelpTag();
QString kTopSiteFeaturesHelpTag();
QString kTopSitesDimmedAnimationHelpTag();
QString kErrorCode();
QString kClearRecentSearches();
QString kClearRecentSearchesHelpTag();
QString kLoadProgressStyle();
QString kLoadProgressStyleHelpTag();
QString kReportBugToolbarItemWasInserted();
QString kReportBugToolbarItemWasInsertedHelpTag();
QString kAbout();
QString kVersion();
QString kAuthor();
QString kMenuFileClose();
QString kMenuInfo();
QString kMenuInfoWebsite();
QString kMenuInfoContactAuthor();
QString kVisitTheForgekitWebsite();
QString kContactAuthor();
QString kMenuGotoForgekit();
QString kSafariIsRunning();

}  // namespace prefloom
