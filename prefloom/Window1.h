#pragma once

#include "CheckBox.h"
#include "PushButton.h"
#include "Window.h"

#include <string_view>

namespace forgekit {
class MenuItem;
class PrefsMenuItem;
class QuitMenuItem;
}  // namespace forgekit

namespace prefloom {

// Prefloom's main window: nine check boxes, each bound to one boolean preference of the
// browser's domain com.apple.Safari through the `defaults` command, and a button that clears
// the browser's recent searches. Every box reads its key when the window opens and writes it
// when the user clicks it; a write that fails is reported and the box set back. Opening the
// window shows the About box and, when the browser runs, the warning; closing it quits.
class Window1 : public forgekit::Window {
public:
    // The open main window, else a new one, built and opened.
    static Window1& Instance();

    forgekit::CheckBox* CB_TabsOnTop = nullptr;
    forgekit::CheckBox* CB_ToolbarRedesign = nullptr;
    forgekit::CheckBox* CB_CoverFlowInBookmarks = nullptr;
    forgekit::CheckBox* CB_GoogleSuggestions = nullptr;
    forgekit::CheckBox* CB_FancyURLSuggestions = nullptr;
    forgekit::CheckBox* CB_TopSiteFeatures = nullptr;
    forgekit::CheckBox* CB_TopSitesDimmedAnimation = nullptr;
    forgekit::PushButton* PB_ClearRecentSearches = nullptr;
    forgekit::CheckBox* CB_LoadProgressStyle = nullptr;
    forgekit::CheckBox* CB_ReportBugToolbarItemWasInserted = nullptr;

    void CB_TabsOnTop_Action();
    void CB_TabsOnTop_Open();
    void CB_ToolbarRedesign_Action();
    void CB_ToolbarRedesign_Open();
    void CB_CoverFlowInBookmarks_Action();
    void CB_CoverFlowInBookmarks_Open();
    void CB_GoogleSuggestions_Action();
    void CB_GoogleSuggestions_Open();
    void CB_FancyURLSuggestions_Action();
    void CB_FancyURLSuggestions_Open();
    void CB_TopSiteFeatures_Action();
    void CB_TopSiteFeatures_Open();
    void CB_TopSitesDimmedAnimation_Action();
    void CB_TopSitesDimmedAnimation_Open();
    void PB_ClearRecentSearches_Action();
    void PB_ClearRecentSearches_Open();
    void CB_LoadProgressStyle_Action();
    void CB_LoadProgressStyle_Open();
    void CB_ReportBugToolbarItemWasInserted_Action();
    void CB_ReportBugToolbarItemWasInserted_Open();

    // Items of the window's menu bar.
    forgekit::MenuItem* InfoMenu() const;
    forgekit::MenuItem* InfoGotoForgekit() const;
    forgekit::MenuItem* InfoContactAuthor() const;
    forgekit::MenuItem* InfoWebsite() const;
    forgekit::MenuItem* FileMenu() const;
    forgekit::MenuItem* FileClose() const;
    forgekit::PrefsMenuItem* About() const;
    forgekit::QuitMenuItem* FileQuit() const;

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Close() override;
    void Event_Open() override;

private:
    struct Place {
        int left, top, width, height, tabIndex;
    };

    void _CreateControls0();
    forgekit::CheckBox* createSwitch(const QString& name, const QString& caption, const QString& helpTag,
                                     Place place, void (Window1::*action)(), void (Window1::*open)());
    void applyControlLook(forgekit::RectControl& control, Place place);
    forgekit::MenuItem* menuItem(const char* name) const;

    // The read at open, the write on click, and the rule that ties the load-progress box to
    // the toolbar-redesign box.
    static void readSwitch(forgekit::CheckBox& box, std::string_view key);
    static void writeSwitch(forgekit::CheckBox& box, std::string_view key);
    void applyToolbarRedesignAtOpen();
    void applyToolbarRedesignAfterClick();
    forgekit::CheckBox& loadProgressStyleBox() const;

    // Places `window` centred over this one.
    void centreOverSelf(forgekit::Window& window) const;
    static bool browserIsRunning();
};

}  // namespace prefloom
