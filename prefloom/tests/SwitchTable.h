/*
 * Pairs each check box of the main window with the browser preference key it reads and writes, in
 * one fixed order.
 */
#pragma once

#include <string>
#include <vector>

namespace prefloom::testing {

// The main window's check boxes and the browser preference each one stands for.
struct Switch {
    std::string control;
    std::string key;
};

// Built once on first call and returned by reference; tests pair their cases with entries by
// index, so the order matters.
inline const std::vector<Switch>& switchTable() {
    static const std::vector<Switch> switches = {
        {"CB_TabsOnTop", "DebugSafari4TabBarIsOnTop"},
        {"CB_ToolbarRedesign", "DebugSafari4IncludeToolbarRedesign"},
        {"CB_LoadProgressStyle", "DebugSafari4LoadProgressStyle"},
        {"CB_CoverFlowInBookmarks", "DebugSafari4IncludeFlowViewInBookmarksView"},
        {"CB_GoogleSuggestions", "DebugSafari4IncludeGoogleSuggest"},
        {"CB_FancyURLSuggestions", "DebugSafari4IncludeFancyURLCompletionList"},
        {"CB_TopSiteFeatures", "DebugSafari4IncludeTopSites"},
        {"CB_TopSitesDimmedAnimation", "DebugSafari4TopSitesZoomToPageAnimationDimsSnapshot"},
        {"CB_ReportBugToolbarItemWasInserted", "ReportBugToolbarItemWasInserted"},
    };
    return switches;
}

}  // namespace prefloom::testing
