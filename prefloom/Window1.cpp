/*
 * Builds the main window's switches for the browser's hidden preferences and keeps each in step
 * with the preference store by running a defaults command through a shell. Each box's open handler
 * reads its key; its action handler writes the new value, turning the box back and showing an
 * error when the write fails. createSwitch and applyControlLook give every switch the same look
 * and bind its handlers by member pointer. The Toolbar Redesign box also enables or disables the
 * load-progress box. On open the window shows the About box centred over itself, and a warning
 * when the browser appears in the process list; closing the window quits the application.
 */
#include "Window1.h"

#include "App.h"
#include "GlobalProperties.h"
#include "MenuBar1.h"
#include "MsgBox.h"
#include "PrefsMenuItem.h"
#include "QuitMenuItem.h"
#include "Shell.h"
#include "TextFunctions.h"
#include "Window_About.h"
#include "Window_Warning.h"

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace prefloom {

namespace {

// The browser's preference keys, one per box.
constexpr std::string_view tabsOnTopKey = "DebugSafari4TabBarIsOnTop";
constexpr std::string_view toolbarRedesignKey = "DebugSafari4IncludeToolbarRedesign";
constexpr std::string_view loadProgressStyleKey = "DebugSafari4LoadProgressStyle";
constexpr std::string_view coverFlowInBookmarksKey = "DebugSafari4IncludeFlowViewInBookmarksView";
constexpr std::string_view googleSuggestionsKey = "DebugSafari4IncludeGoogleSuggest";
constexpr std::string_view fancyURLSuggestionsKey = "DebugSafari4IncludeFancyURLCompletionList";
constexpr std::string_view topSiteFeaturesKey = "DebugSafari4IncludeTopSites";
constexpr std::string_view topSitesDimmedAnimationKey = "DebugSafari4TopSitesZoomToPageAnimationDimsSnapshot";
constexpr std::string_view reportBugToolbarItemKey = "ReportBugToolbarItemWasInserted";

// Our own defaults command, the one built beside the program, by its full path: another
// program of that name on PATH is never run instead. Quoted for the shell that runs it.
QString defaultsProgram() {
    // With no application object the folder is empty, so the path becomes "/defaults".
    const forgekit::Application* application = forgekit::Application::current();
    const std::string folder = application ? application->executableFile().parent().path().string() : std::string();
    QString path = QString::fromStdString(folder) + QStringLiteral("/defaults");
    // Each quote becomes '\'' so the path survives inside single quotes: a folder /a'b gives
    // '/a'\''b/defaults'.
    path.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// The only command lines the window runs.
QString readCommand(std::string_view key) {
    // Yields the quoted program, "read", the browser's domain, the key and "-bool", all joined by
    // single spaces.
    return defaultsProgram() + " read com.apple.Safari " + QString::fromLatin1(key) + " -bool";
}

QString writeCommand(std::string_view key, bool checked) {
    // A checked box writes YES and an unchecked one NO, both as -bool.
    return defaultsProgram() + " write com.apple.Safari " + QString::fromLatin1(key) + (checked ? " -bool YES" : " -bool NO");
}

// The domain in lower case, in this command only: the store matches domain names in any case.
QString clearRecentSearchesCommand() { return defaultsProgram() + QStringLiteral(" delete com.apple.safari RecentSearchStrings"); }

// Plain "ps -A" cuts program names to 15 characters here, which would hide "Safari.app" in a
// path; the full command lines keep it.
const QString processListCommand = QStringLiteral("ps -A -o pid,tty,time,args");
const QString browserBundleName = QStringLiteral("Safari.app");

// Applied by applyControlLook to every control, the push button included, not only the switches.
constexpr int switchTextSize = 10;

// Gives the start of an inner span centred in an outer one; half the difference is added in double
// and truncated. Origin 100, size 300 and inner 201 give 100 + 49.5 = 149.5, stored as 149.
std::int32_t centred(std::int32_t origin, std::int32_t size, std::int32_t innerSize) {
    const std::int32_t difference = size - innerSize;
    return static_cast<std::int32_t>(static_cast<double>(origin) + static_cast<double>(difference) / 2.0);
}

}  // namespace

// The framework's implicit instance of this window type; _MakeDefaultView calls it at start-up to
// open the window.
Window1& Window1::Instance() { return forgekit::Window::implicitInstance<Window1>(); }

// The controls' bounds assume this fixed 300 by 300 size: switches start at left 20 and are 260
// wide, leaving 20 on each side.
void Window1::Layout() {
    setMenuBar(MenuBar1::Instance());
    setTitle("Prefloom");
    setSize(300, 300);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setFrame(documentFrame);
    setResizable(false);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setVisible(true);
    setBackColor(std::nullopt);
}

void Window1::CreateControls() { _CreateControls0(); }

// Switch rows sit 26 apart (14, 40, 66, 92 up to 222), with the button below at 260. Tab indices
// are not contiguous, and LoadProgressStyle, placed at 66 but created late, takes tab index 13, so
// tab order differs from screen order.
void Window1::_CreateControls0() {
    CB_TabsOnTop = createSwitch("CB_TabsOnTop", kTabsOnTop(), kTabsOnTopHelpTag(), {20, 14, 260, 20, 0},
                                &Window1::CB_TabsOnTop_Action, &Window1::CB_TabsOnTop_Open);
    CB_ToolbarRedesign =
        createSwitch("CB_ToolbarRedesign", kToolbarRedesign(), kToolbarRedesignHelpTag(), {20, 40, 260, 20, 1},
                     &Window1::CB_ToolbarRedesign_Action, &Window1::CB_ToolbarRedesign_Open);
    CB_CoverFlowInBookmarks = createSwitch("CB_CoverFlowInBookmarks", kCoverFlowInBookmarks(),
                                           kCoverFlowInBookmarksHelpTag(), {20, 92, 260, 20, 2},
                                           &Window1::CB_CoverFlowInBookmarks_Action,
                                           &Window1::CB_CoverFlowInBookmarks_Open);
    CB_GoogleSuggestions =
        createSwitch("CB_GoogleSuggestions", kGoogleSuggestions(), kGoogleSuggestionsHelpTag(),
                     {20, 118, 260, 20, 3}, &Window1::CB_GoogleSuggestions_Action, &Window1::CB_GoogleSuggestions_Open);
    CB_FancyURLSuggestions = createSwitch("CB_FancyURLSuggestions", kFancyURLSuggestions(),
                                          kFancyURLSuggestionsHelpTag(), {20, 144, 260, 20, 4},
                                          &Window1::CB_FancyURLSuggestions_Action, &Window1::CB_FancyURLSuggestions_Open);
    CB_TopSiteFeatures =
        createSwitch("CB_TopSiteFeatures", kTopSiteFeatures(), kTopSiteFeaturesHelpTag(), {20, 170, 260, 20, 7},
                     &Window1::CB_TopSiteFeatures_Action, &Window1::CB_TopSiteFeatures_Open);
    CB_TopSitesDimmedAnimation = createSwitch("CB_TopSitesDimmedAnimation", kTopSitesDimmedAnimation(),
                                              kTopSitesDimmedAnimationHelpTag(), {20, 196, 260, 20, 8},
                                              &Window1::CB_TopSitesDimmedAnimation_Action,
                                              &Window1::CB_TopSitesDimmedAnimation_Open);

    // The push button keeps no value and runs one command, so it is built here rather than through
    // createSwitch; its pointer is stored only after setup.
    auto& button = addControl(std::make_unique<forgekit::PushButton>("PB_ClearRecentSearches"));
    button.setCaption(kClearRecentSearches());
    button.setHelpTag(kClearRecentSearchesHelpTag());
    applyControlLook(button, {20, 260, 200, 20, 12});
    button.setDefault(false);
    button.setActionHandler([this] { PB_ClearRecentSearches_Action(); });
    button.setOpenHandler([this] { PB_ClearRecentSearches_Open(); });
    PB_ClearRecentSearches = &button;

    CB_LoadProgressStyle =
        createSwitch("CB_LoadProgressStyle", kLoadProgressStyle(), kLoadProgressStyleHelpTag(),
                     {20, 66, 260, 20, 13}, &Window1::CB_LoadProgressStyle_Action, &Window1::CB_LoadProgressStyle_Open);
    CB_ReportBugToolbarItemWasInserted =
        createSwitch("CB_ReportBugToolbarItemWasInserted", kReportBugToolbarItemWasInserted(),
                     kReportBugToolbarItemWasInsertedHelpTag(), {20, 222, 260, 20, 14},
                     &Window1::CB_ReportBugToolbarItemWasInserted_Action,
                     &Window1::CB_ReportBugToolbarItemWasInserted_Open);
}

// Every switch starts unchecked; its open handler later replaces that with the value read from the
// store. The member-function pointers are invoked on this window, so one helper serves every
// switch.
forgekit::CheckBox* Window1::createSwitch(const QString& name, const QString& caption, const QString& helpTag,
                                          Place place, void (Window1::*action)(), void (Window1::*open)()) {
    auto& box = addControl(std::make_unique<forgekit::CheckBox>(name));
    box.setCaption(caption);
    box.setHelpTag(helpTag);
    applyControlLook(box, place);
    box.setValue(false);
    box.setActionHandler([this, action] { (this->*action)(); });
    box.setOpenHandler([this, open] { (this->*open)(); });
    return &box;
}

// Shared by switches and the button: sets bounds and tab index from place, and gives every control
// a tab stop, the same text size, plain weight and enabled state.
void Window1::applyControlLook(forgekit::RectControl& control, Place place) {
    control.setBounds(place.left, place.top, place.width, place.height);
    control.setTabIndex(place.tabIndex);
    control.setTabStop(true);
    control.setTextSize(switchTextSize);
    control.setBold(false);
    control.setEnabled(true);
}

void Window1::CB_TabsOnTop_Action() { writeSwitch(*CB_TabsOnTop, tabsOnTopKey); }

void Window1::CB_TabsOnTop_Open() { readSwitch(*CB_TabsOnTop, tabsOnTopKey); }

// Order matters: writeSwitch runs first, so when the write fails and the box is turned back, the
// load-progress box is updated from the restored value.
void Window1::CB_ToolbarRedesign_Action() {
    writeSwitch(*CB_ToolbarRedesign, toolbarRedesignKey);
    applyToolbarRedesignAfterClick();
}

// Reads first, so the load-progress box is enabled from the stored toolbar value rather than from
// the initial unchecked state.
void Window1::CB_ToolbarRedesign_Open() {
    readSwitch(*CB_ToolbarRedesign, toolbarRedesignKey);
    applyToolbarRedesignAtOpen();
}

void Window1::CB_CoverFlowInBookmarks_Action() { writeSwitch(*CB_CoverFlowInBookmarks, coverFlowInBookmarksKey); }

void Window1::CB_CoverFlowInBookmarks_Open() { readSwitch(*CB_CoverFlowInBookmarks, coverFlowInBookmarksKey); }

void Window1::CB_GoogleSuggestions_Action() { writeSwitch(*CB_GoogleSuggestions, googleSuggestionsKey); }

void Window1::CB_GoogleSuggestions_Open() { readSwitch(*CB_GoogleSuggestions, googleSuggestionsKey); }

void Window1::CB_FancyURLSuggestions_Action() { writeSwitch(*CB_FancyURLSuggestions, fancyURLSuggestionsKey); }

void Window1::CB_FancyURLSuggestions_Open() { readSwitch(*CB_FancyURLSuggestions, fancyURLSuggestionsKey); }

void Window1::CB_TopSiteFeatures_Action() { writeSwitch(*CB_TopSiteFeatures, topSiteFeaturesKey); }

void Window1::CB_TopSiteFeatures_Open() { readSwitch(*CB_TopSiteFeatures, topSiteFeaturesKey); }

void Window1::CB_TopSitesDimmedAnimation_Action() {
    writeSwitch(*CB_TopSitesDimmedAnimation, topSitesDimmedAnimationKey);
}

void Window1::CB_TopSitesDimmedAnimation_Open() {
    readSwitch(*CB_TopSitesDimmedAnimation, topSitesDimmedAnimationKey);
}

// Whether there was anything to delete does not matter to the user.
void Window1::PB_ClearRecentSearches_Action() {
    forgekit::Shell shell;
    shell.setMode(0);
    shell.execute(clearRecentSearchesCommand());
}

// A button has no stored value to read.
void Window1::PB_ClearRecentSearches_Open() {}

void Window1::CB_LoadProgressStyle_Action() { writeSwitch(*CB_LoadProgressStyle, loadProgressStyleKey); }

void Window1::CB_LoadProgressStyle_Open() { readSwitch(*CB_LoadProgressStyle, loadProgressStyleKey); }

void Window1::CB_ReportBugToolbarItemWasInserted_Action() {
    writeSwitch(*CB_ReportBugToolbarItemWasInserted, reportBugToolbarItemKey);
}

void Window1::CB_ReportBugToolbarItemWasInserted_Open() {
    readSwitch(*CB_ReportBugToolbarItemWasInserted, reportBugToolbarItemKey);
}

// Only a first line of exactly "0" means off: a missing key, an error message or no output at
// all show the box checked.
void Window1::readSwitch(forgekit::CheckBox& box, std::string_view key) {
    forgekit::Shell shell;
    shell.setMode(0);
    shell.execute(readCommand(key));
    // Output starting "0" gives first line "0" and an unchecked box; "1" or any other first line
    // gives a checked one.
    const QString firstLine = forgekit::nthFieldB(shell.result(), forgekit::endOfLine(), 1);
    box.setValue(firstLine != QStringLiteral("0"));
}

void Window1::writeSwitch(forgekit::CheckBox& box, std::string_view key) {
    forgekit::Shell shell;
    shell.setMode(0);
    shell.execute(writeCommand(key, box.value()));
    if (shell.errorCode() == 0) return;
    forgekit::msgBox(kErrorCode());
    // The box is turned back after the message, so a box clicked to checked ends unchecked again
    // when the write fails.
    box.setValue(!box.value());
}

// At open only enabling changes: the load-progress box keeps the value its own read gave, and is
// usable only while the toolbar redesign box is unchecked.
void Window1::applyToolbarRedesignAtOpen() { loadProgressStyleBox().setEnabled(!CB_ToolbarRedesign->value()); }

// With the new toolbar the browser always shows the new progress style.
void Window1::applyToolbarRedesignAfterClick() {
    forgekit::CheckBox& loadProgressStyle = loadProgressStyleBox();
    // Checking redesign disables the load-progress box and shows it checked without writing its
    // key; unchecking only enables it again, leaving its value as it was.
    if (CB_ToolbarRedesign->value()) {
        loadProgressStyle.setEnabled(false);
        loadProgressStyle.setValue(true);
    } else {
        loadProgressStyle.setEnabled(true);
    }
}

forgekit::CheckBox& Window1::loadProgressStyleBox() const {
    // Found by control name rather than through the CB_LoadProgressStyle member; throws
    // std::logic_error if no check box of that name exists.
    auto* box = controlNamed<forgekit::CheckBox>("CB_LoadProgressStyle");
    if (!box) throw std::logic_error("Window1 has no check box CB_LoadProgressStyle");
    return *box;
}

// Closing the main window ends the program with exit status 0.
void Window1::Event_Close() { App::Instance().quit(0); }

void Window1::Event_Open() {
    // The About box is shown on every open; the warning follows only when the browser appears in
    // the process list, and both are centred over this window.
    Window_About& about = Window_About::Instance();
    centreOverSelf(about);
    about.show();
    if (!browserIsRunning()) return;
    Window_Warning& warning = Window_Warning::Instance();
    centreOverSelf(warning);
    warning.show();
}

void Window1::centreOverSelf(forgekit::Window& window) const {
    // For a window at left 100 and 300 wide, a 200-wide dialog gets left 100 + 50 = 150.
    window.setLeft(centred(left(), width(), window.width()));
    window.setTop(centred(top(), height(), window.height()));
}

bool Window1::browserIsRunning() {
    forgekit::Shell shell;
    shell.setMode(0);
    shell.execute(processListCommand);
    // Any line containing the bundle name counts, including one for another process whose path
    // holds it; a positive position from inStr means found.
    return forgekit::inStr(0, shell.result(), browserBundleName) > 0;
}

// Returns nullptr when the window has no menu bar or no item of that name; these accessors report
// a missing item by nullptr rather than by throwing.
forgekit::MenuItem* Window1::menuItem(const char* name) const {
    return menuBar() ? menuBar()->find(QString::fromLatin1(name)) : nullptr;
}

forgekit::MenuItem* Window1::InfoMenu() const { return menuItem("InfoMenu"); }

forgekit::MenuItem* Window1::InfoGotoForgekit() const { return menuItem("InfoGotoForgekit"); }

forgekit::MenuItem* Window1::InfoContactAuthor() const { return menuItem("InfoContactAuthor"); }

forgekit::MenuItem* Window1::InfoWebsite() const { return menuItem("InfoWebsite"); }

forgekit::MenuItem* Window1::FileMenu() const { return menuItem("FileMenu"); }

forgekit::MenuItem* Window1::FileClose() const { return menuItem("FileClose"); }

// dynamic_cast also gives nullptr when the item exists but has another type.
forgekit::PrefsMenuItem* Window1::About() const { return dynamic_cast<forgekit::PrefsMenuItem*>(menuItem("About")); }

forgekit::QuitMenuItem* Window1::FileQuit() const {
    return dynamic_cast<forgekit::QuitMenuItem*>(menuItem("FileQuit"));
}

}  // namespace prefloom
