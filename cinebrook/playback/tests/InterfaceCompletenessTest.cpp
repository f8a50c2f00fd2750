// The program's interface as a whole: every controller and window made once and reachable, every
// command in both menu bars with its tag and a shortcut of its own, enabled by its state query,
// and every picture the program names present. One table per kind: a new object is one new row.
#include "BundleImage.h"
#include "ChapterWindow.h"
#include "ControlSlider.h"
#include "ControllerWindow.h"
#include "GalleryWindow.h"
#include "ImageBindController.h"
#include "InfoPanelImage.h"
#include "ItemInfoWindow.h"
#include "MenuItemApplist.h"
#include "PlayerButtonImage.h"
#include "PlayerTestSupport.h"
#include "PolishedWindow.h"
#include "ThumbsSettingWindow.h"
#include "ViewItemInfo.h"
#include "ViewChapter.h"
#include "ViewGallery.h"
#include "ViewModeImage.h"
#include "ViewPlayController.h"

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>

#include <functional>
#include <map>
#include <set>

namespace cinebrook::testing {
namespace {

// InterfaceTest adds only the menu walk below to PlayerTest; the tests reach the interface through
// the fixture's mainInterface(), player(), playerWindow() and filelist() accessors.
class InterfaceTest : public PlayerTest {
protected:
    // The actions under a menu bar by their path of titles ("Movie/Previous"), mnemonics left out.
    static std::multimap<QString, QAction*> commandsOf(const QList<QAction*>& actions, const QString& prefix = {}) {
        // A multimap rather than a map, so a title that appears twice under one path is kept twice
        // and the callers' count of exactly one catches it instead of one entry hiding the other.
        std::multimap<QString, QAction*> found;
        for (QAction* action : actions) {
            if (action->isSeparator()) continue;
            // Every ampersand is stripped from each title, so "&Movie" and then "&Previous" give
            // "Movie/Previous", the form the command table uses.
            const QString path = prefix + QString(action->text()).remove(QLatin1Char('&'));
            // An action with a menu is a submenu: its own title becomes only a prefix for its
            // children and is never recorded as a command, and the walk recurses to any depth, as
            // in "Item/Open With/Finder".
            if (QMenu* menu = action->menu()) {
                emit menu->aboutToShow();  // record submenus are built as they open
                // merge moves every entry of the submenu's map into found; with a multimap no
                // entry is dropped, even on equal keys.
                found.merge(commandsOf(menu->actions(), path + QLatin1Char('/')));
            } else {
                found.emplace(path, action);
            }
        }
        return found;
    }
};

// Each controller must be reachable and distinct, and each window must be a top-level window,
// registered once under its object name, and themed or not as its row says.
TEST_F(InterfaceTest, EveryControllerAndWindowExistsOnce) {
    MainInterface& main = mainInterface();
    PlayerInterface& playerSide = player();
    // Addresses are held as const void* so objects of unrelated types fit in one table and are
    // compared only by identity; the name is only for failure messages.
    const std::vector<std::pair<const char*, const void*>> controllers{
        {"Cinebrook_AppDelegate", &main.appDelegate()},
        {"TBArrayController", &main.tbArrayController()},
        {"FileItemManager", &main.fileItemManager()},
        {"ViewMain", &main.viewMain()},
        {"ViewPlayer", &playerSide.viewPlayer()},
        {"ViewPlayController", &playerSide.viewPlayController()},
        {"ViewChapter", &playerSide.viewChapter()},
        {"ViewGallery", &playerSide.viewGallery()},
        {"ViewPrefs", &main.viewPrefs()},
        {"ViewItemInfo", &main.viewItemInfo()},
        {"ViewApplist", &main.viewApplist()},
        {"ViewLog", &main.viewLog()},
        {"ViewProcStatus", &main.viewProcStatus()},
        {"filelistArrayController", &main.filelistArrayController()},
        {"playlistTreeController", &main.playlistTreeController()},
        {"applistArrayController", &main.applistArrayController()},
    };
    std::set<const void*> distinct;
    for (const auto& [name, object] : controllers) {
        EXPECT_NE(object, nullptr) << name;
        // insert reports false in .second when the address is already in the set, so two accessors
        // returning the same object fail on the later name in table order.
        EXPECT_TRUE(distinct.insert(object).second) << name << " is another object's";
    }
    // The controllers are bound as the interface file binds them.
    EXPECT_EQ(main.tbArrayController().getManagedObjectContext(QStringLiteral("applist")), main.appDelegate().managedObjectContext());
    // Both controllers' contexts are compared with the delegate's managedObjectContext(), so the
    // two checks together require all three to agree.
    EXPECT_EQ(main.applistArrayController().context(), main.appDelegate().managedObjectContext());

    // themed says whether a PolishedWindow must be among the window's descendants; finding one in
    // an unthemed window fails just as missing one in a themed window does.
    const struct {
        const char* objectName;
        QWidget* window;
        bool themed;
    } windows[] = {
        {"mainWindow", &main.mainWindow(), true},
        {"logWindow", main.viewLog().logWindow(), true},
        {"procStatusWindow", main.viewProcStatus().procStatusWindow(), false},
        {"prefsWindow", main.viewPrefs().prefsWindow(), false},
        {"helpWindow", main.viewPrefs().helpWindow(), false},
        {"infoWindow", &main.infoWindow(), false},
        {"thumbsSettingWindow", &main.thumbsSettingWindow(), false},
        {"playerWindow", &playerSide.playerWindow(), false},
        {"controllerWindow", &playerSide.controllerWindow(), false},
        {"galleryWindow", &playerSide.galleryWindow(), false},
        {"chapterWindow", &playerSide.chapterWindow(), false},
    };
    for (const auto& window : windows) {
        // ASSERT rather than EXPECT because the following lines dereference the pointer; a null
        // window ends the test here.
        ASSERT_NE(window.window, nullptr) << window.objectName;
        EXPECT_TRUE(window.window->isWindow()) << window.objectName;
        int named = 0;
        // Counts top-level widgets across the whole application by object name; each comparison
        // adds 0 or 1, so a window built twice gives 2 and one never created as top-level gives 0.
        for (QWidget* topLevel : QApplication::topLevelWidgets()) named += topLevel->objectName() == QLatin1String(window.objectName);
        EXPECT_EQ(named, 1) << window.objectName;
        // findChild searches all descendants recursively, not just direct children.
        EXPECT_EQ(window.window->findChild<PolishedWindow*>() != nullptr, window.themed) << window.objectName;
    }
    // The preferences and help windows count as ordinary windows for the last-window rule.
    EXPECT_EQ(main.viewPrefs().prefsWindow()->windowType(), Qt::Window);
    // windowType() must be exactly Qt::Window, so a window made as a dialog or tool fails here.
    EXPECT_EQ(main.viewPrefs().helpWindow()->windowType(), Qt::Window);
}

// What the menu bars offer, by path, with its tag and shortcut; both windows' bars show the same
// actions.
TEST_F(InterfaceTest, EveryCommandIsInBothMenuBarsWithItsTag) {
    // One row per command the bars must offer, keyed by the same stripped path commandsOf
    // produces.
    const struct {
        const char* path;
        int tag;  // as the interface gives it (previous 0, next 1; mute 0, louder 1, softer 2; half,
                  // actual, double, triple size 0 to 3); -1: the command has none
        const char* shortcut;
    } commands[] = {
        {"File/Save", -1, "Ctrl+S"},
        {"File/Preferences…", -1, "Ctrl+,"},
        {"File/Quit Cinebrook", -1, "Ctrl+Q"},
        {"Edit/Undo", -1, "Ctrl+Z"},
        {"Edit/Redo", -1, "Ctrl+Shift+Z"},
        {"Edit/Select All", -1, "Ctrl+A"},
        {"Item/Play", -1, ""},
        {"Item/Import…", -1, ""},
        {"Item/Show in File Manager", -1, ""},
        {"Item/Show Thumbnail in File Manager", -1, ""},
        {"Item/Open With/Finder", -1, ""},
        {"Item/Open With/Settings..", -1, ""},
        {"Item/New Thumbnails", -1, ""},
        {"Item/Remove", -1, ""},
        {"Item/Information…", -1, ""},
        {"Item/Label/None", -1, ""},
        {"Item/Label/Gray", -1, ""},
        {"Movie/Play", 0, ""},
        {"Movie/Stop", 0, ""},
        {"Movie/Previous", 0, "Ctrl+Left"},
        {"Movie/Next", 1, "Ctrl+Right"},
        {"Movie/Louder", 1, ""},
        {"Movie/Softer", 2, ""},
        {"Movie/Mute", 0, ""},
        {"Movie/Thumbnail from Current Frame", 0, ""},
        {"Window/Half Size", 0, "Ctrl+0"},
        {"Window/Actual Size", 1, "Ctrl+1"},
        {"Window/Double Size", 2, "Ctrl+2"},
        {"Window/Triple Size", 3, "Ctrl+3"},
        {"Window/Full Screen", 0, "Ctrl+F"},
        {"Window/Full Screen Bar", 0, "Ctrl+Shift+F"},
        {"Window/Player Window", 0, ""},
        {"Window/Gallery", 0, ""},
        {"Window/Chapters", 0, ""},
        {"Help/Cinebrook Help", -1, "F1"},
    };
    // Record submenus are rebuilt as each bar is walked, so each bar is checked on its own walk.
    for (QMenuBar* bar : {mainInterface().mainWindow().menuBar(), playerWindow().menuBar()}) {
        // commandsOf emits aboutToShow on every submenu it passes, so walking a bar also rebuilds
        // its submenus before the lookups below.
        const auto found = commandsOf(bar->actions());
        for (const auto& command : commands) {
            const QString path = QString::fromUtf8(command.path);
            // Exactly one: zero means the path is missing, two means the title is duplicated under
            // one path; either way the find below would be unreliable, so the test stops.
            ASSERT_EQ(found.count(path), 1u) << command.path;
            QAction* action = found.find(path)->second;
            // Rows with -1 skip the tag check, so those actions may carry any tag property or
            // none.
            if (command.tag >= 0) {
                // property("tag") gives an invalid QVariant when the property is unset, which
                // never equals QVariant(0), so an untagged command expected to be 0 fails.
                EXPECT_EQ(action->property("tag"), QVariant(command.tag)) << command.path;
            }
            // An empty string yields an empty QKeySequence, so an empty row requires the action to
            // have no shortcut at all; "Item/Play" fails if it is given one.
            EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(command.shortcut))) << command.path;
        }
        // No two commands share a shortcut.
        std::map<QString, QString> shortcuts;
        // This runs over every action found, not just the table's rows, so a shortcut on an action
        // the table doesn't list still counts as a clash.
        for (const auto& [path, action] : found) {
            const QString keys = action->shortcut().toString();
            // emplace keeps the first path seen for each key string, and the multimap is walked in
            // path order, so a clash is reported against the alphabetically earlier path.
            if (!keys.isEmpty() && !shortcuts.emplace(keys, path).second)
                ADD_FAILURE() << path.toStdString() << " shares its shortcut with " << shortcuts[keys].toStdString();
        }
    }
    // One set of menus for both windows, each reached from the keyboard by its mnemonic.
    EXPECT_EQ(mainInterface().mainWindow().menuBar()->actions(), playerWindow().menuBar()->actions());
    // The raw text is read here, before any stripping, for the ampersand that marks a mnemonic.
    for (QAction* menu : mainInterface().mainWindow().menuBar()->actions()) EXPECT_TRUE(menu->text().contains(QLatin1Char('&'))) << menu->text().toStdString();
    // The last top-level entry must open the very menu that helpMenu() returns.
    EXPECT_EQ(mainInterface().mainWindow().menuBar()->actions().last()->menu(), mainInterface().helpMenu());
}

// The controls whose action reads the sender's tag carry the number the interface gives them.
TEST_F(InterfaceTest, EveryTaggedControlCarriesItsTag) {
    MainInterface& main = mainInterface();
    const ViewPlayer::Controls& bar = player().controls();
    const ViewPlayController::Controls& panel = player().viewPlayController().controls();
    // Each row pairs a control with the number its action reads from the sender; the sliders are
    // tagged too, seek 0 and volume 1.
    const struct {
        const char* name;
        const QWidget* control;
        int tag;
    } controls[] = {
        {"page previous", main.mainWindow().btnPagePrev(), 0},
        {"page next", main.mainWindow().btnPageNext(), 1},
        {"information previous", main.infoWindow().btnPrev(), 0},
        {"information next", main.infoWindow().btnNext(), 1},
        {"player previous", bar.btnPrev, 0},
        {"player next", bar.btnNext, 1},
        {"panel previous", panel.btnPrev, 0},
        {"panel next", panel.btnNext, 1},
        {"panel skip back", panel.btnSeekPrev, 0},
        {"panel skip forward", panel.btnSeekNext, 1},
        {"panel to the start", panel.btnSeekStart, 0},
        {"panel to the end", panel.btnSeekEnd, 1},
        {"panel seek slider", panel.sliderSeekTime, 0},
        {"panel volume slider", panel.sliderPlayVolume, 1},
    };
    for (const auto& control : controls) {
        // ASSERT because the next line dereferences the control; a missing one ends the test.
        ASSERT_NE(control.control, nullptr) << control.name;
        EXPECT_EQ(control.control->property("tag"), QVariant(control.tag)) << control.name;
    }
}

// Enabled states follow the state queries: with nothing selected the item commands wait, and a
// selection enables them, the open-with submenu among them.
TEST_F(InterfaceTest, ItemCommandsFollowTheSelection) {
    // This walk also fires aboutToShow on every submenu once, before any selection exists.
    const auto commands = commandsOf(mainInterface().mainWindow().menuBar()->actions());
    // The open-with submenu is checked through its menuAction, since commandsOf records only leaf
    // actions and never the action standing for a submenu.
    QAction* openWith = mainInterface().menuApplist()->menuAction();
    // Enabled states are read only after the Item menu's aboutToShow, so it is fired before each
    // pair of checks.
    emit mainInterface().itemMenu()->aboutToShow();
    EXPECT_FALSE(openWith->isEnabled());
    EXPECT_FALSE(commands.find(QStringLiteral("Item/Play"))->second->isEnabled());
    // The new object goes into the delegate's own context; the list is rearranged before the
    // selection is set on it.
    ObjectRef item = mainInterface().appDelegate().managedObjectContext()->insertObject(u"filelist");
    filelist().rearrangeObjects();
    filelist().setSelectedObjects({item});
    // Fired again so the states are read after the new selection.
    emit mainInterface().itemMenu()->aboutToShow();
    EXPECT_TRUE(openWith->isEnabled());
    EXPECT_TRUE(commands.find(QStringLiteral("Item/Play"))->second->isEnabled());
}

TEST_F(InterfaceTest, EveryNamedPictureIsThere) {
    // Names loaded through bundleImage_::image; a null image means nothing was found or drawn for
    // that name.
    const QStringList shippedOrDrawn{
        "gray_top", "black_top", "white_top", "btn_slider_mini_disabled", "btn_slider_mini_on", "btn_slider_mini_off",
        "btn_slider_small_disabled", "btn_slider_small_on", "btn_slider_small_off", "icon_alert", "icon_stop", "icon_info",
        "icon_finder", "icon_gear", "icon_alert_item_delete", "icon_alert_playlist", "icon_alert_folder", "image_noimage",
        "image_nomovie", "image_sound", "icon_sound"};
    // The icon names ImageBindController reports are checked the same way, so a name added there
    // is covered without a new row.
    for (const QString& name : shippedOrDrawn + ImageBindController::iconNames())
        EXPECT_FALSE(bundleImage_::image(name).isNull()) << name.toStdString();
    // Player button pictures go through playerButtonImage rather than the bundle lookup.
    for (const char* name : {"btn_ctrl_play", "btn_ctrl_stop", "btn_ctrl_prev", "btn_ctrl_next", "btn_ctrl_controller",
                             "btn_window_full_on", "btn_window_full_off", "hud_btn_play", "hud_btn_stop", "hud_btn_full_on",
                             "hud_btn_full_off", "hud_btn_prev", "hud_btn_next", "hud_btn_seek_start", "hud_btn_seek_prev",
                             "hud_btn_seek_next", "hud_btn_seek_end", "hud_btn_close", "btn_repeat_off", "btn_repeat_all",
                             "btn_repeat_one"})
        EXPECT_FALSE(playerButtonImage(QString::fromLatin1(name)).isNull()) << name;
    // The info panel's two names come from its own constants, so renaming one there carries over
    // here.
    for (const QString& name : {infoPanelImage_::iconFileNotFound, infoPanelImage_::imageMultiSelect})
        EXPECT_FALSE(infoPanelImage_::infoPanelImage(name).isNull()) << name.toStdString();
    // The table and grid view-mode buttons, each in its on and off state.
    for (const char* name : {"btn_view_table_on", "btn_view_table_off", "btn_view_grid_on", "btn_view_grid_off"})
        EXPECT_FALSE(viewModeImage(QString::fromLatin1(name)).isNull()) << name;
}

}  // namespace
}  // namespace cinebrook::testing
