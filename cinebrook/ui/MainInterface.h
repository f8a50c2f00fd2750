#pragma once

#include "ArrayController.h"
#include "Cinebrook_AppDelegate.h"
#include "DefaultsFileWatcher.h"
#include "FileItemManager.h"
#include "FilelistTableView.h"
#include "ItemInfoWindow.h"
#include "LastWindowCloseWatcher.h"
#include "MenuSelectPageIndex.h"
#include "MainWindow.h"
#include "MenuItemAddToPlaylist.h"
#include "MenuItemLabelColor.h"
#include "MenuItemShowInPlaylist.h"
#include "PlaylistOutlineView.h"
#include "PreviewImageView.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "ThumbsSettingWindow.h"
#include "ThumbsMatrix.h"
#include "TreeController.h"
#include "ViewItemInfo.h"
#include "ViewLog.h"
#include "ViewMain.h"
#include "ViewProcStatus.h"
#include "ViewApplist.h"
#include "ViewPrefs.h"

#include <memory>

class QAbstractButton;
class QMenu;
class QWidget;

namespace cinebrook {

class AlertPresenter;
class ApplistTableView;
class MenuItemApplist;

// Cinebrook's object graph, made in code: the application delegate, TBArrayController, the
// shared array and tree controllers bound to the delegate's context (which opens the store),
// the progress and log windows, the import manager, and the main window with its controller
// ViewMain and its commands. Later windows join here. Made once the store lock is held: it
// first clears away picture files that a crash left half written. Preferences that another
// process changes while it lives are taken in on the main thread, as the program's own are.
class MainInterface {
public:
    explicit MainInterface(AlertPresenter& alerts);
    ~MainInterface();
    MainInterface(const MainInterface&) = delete;
    MainInterface& operator=(const MainInterface&) = delete;

    Cinebrook_AppDelegate& appDelegate() { return appDelegate_; }
    TBArrayController& tbArrayController() { return tbArrayController_; }
    ArrayController& filelistArrayController() { return filelistArrayController_; }
    ArrayController& applistArrayController() { return applistArrayController_; }
    TreeController& playlistTreeController() { return playlistTreeController_; }
    ViewLog& viewLog() { return viewLog_; }
    ViewProcStatus& viewProcStatus() { return viewProcStatus_; }
    FileItemManager& fileItemManager() { return fileItemManager_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    ViewMain& viewMain() { return *viewMain_; }

    // The Item menu of the menu bar and the context menu of the item list: the same
    // commands, each enabled by the controller's state.
    QMenu* itemMenu() const { return itemMenu_; }
    QMenu* cmFilelist() const { return cmFilelist_.get(); }
    FilelistTableView& filelistTableView() const { return *filelistTableView_; }
    ThumbsMatrix& thumbsMatrix() const { return *thumbsMatrix_; }
    // The playlist tree in the window's left pane, its buttons and context menu, and the
    // two playlist submenus of the Item menu and the item list's context menu.
    PlaylistOutlineView& olvPlaylist() const { return *olvPlaylist_; }
    QAbstractButton* btnAddPlaylist() const { return btnAddPlaylist_; }
    QAbstractButton* btnRemovePlaylist() const { return btnRemovePlaylist_; }
    QMenu* cmPlaylist() const { return cmPlaylist_.get(); }
    MenuItemAddToPlaylist* menuAddToPlaylist() const { return menuAddToPlaylist_; }
    MenuItemShowInPlaylist* menuShowPlaylist() const { return menuShowPlaylist_; }
    MenuSelectPageIndex& pageMenu() const { return *pageMenu_; }
    // The preview of the selected item in the window's lower left pane; the information panel,
    // the thumbnail settings window and their controller; the label submenus of the Item menu
    // (tag 0) and of the playlist menu (tag 1).
    PreviewImageView& previewImageView() const { return *previewImageView_; }
    ItemInfoWindow& infoWindow() const { return *infoWindow_; }
    ThumbsSettingWindow& thumbsSettingWindow() const { return *thumbsSettingWindow_; }
    ViewItemInfo& viewItemInfo() const { return *viewItemInfo_; }
    MenuItemLabelColor* menuLabelColor() const { return menuLabelColor_; }
    MenuItemLabelColor* playlistLabelColor() const { return playlistLabelColor_; }
    QAction* informationAction() const { return itemCommands_.information; }
    QAction* showThumbnailAction() const { return itemCommands_.showThumbnail; }
    QAction* showInFileManagerAction() const { return itemCommands_.showInFileManager; }
    // The preferences and help windows, and the open-with list on the preferences' page 1.
    ViewPrefs& viewPrefs() const { return *viewPrefs_; }
    ViewApplist& viewApplist() const { return *viewApplist_; }
    ApplistTableView& applistTableView() const { return *applistTableView_; }
    MenuItemApplist* menuApplist() const { return menuApplist_; }
    QAction* prefsAction() const { return prefsAction_; }
    QAction* helpAction() const { return helpAction_; }
    // The menu bar's last menu; menus added later go before it.
    QMenu* helpMenu() const { return helpMenu_; }

    // The quit command: runs the quit sequence and, when it lets the program go, ends the
    // event loop. True when quitting. Once the program goes, later calls (the windows closing
    // on the way out) answer true without asking again; a call made while the sequence asks
    // its questions answers false.
    bool terminate();

private:
    struct ItemCommands {
        QAction* play = nullptr;
        QAction* importFiles = nullptr;
        QAction* showInFileManager = nullptr;
        QAction* showThumbnail = nullptr;
        QAction* information = nullptr;
        QAction* labelColor = nullptr;
        QAction* newThumbnails = nullptr;
        QAction* remove = nullptr;
        QAction* addToPlaylist = nullptr;
        QAction* showInPlaylist = nullptr;
        QAction* openWith = nullptr;
    };

    void bindControllers();
    void connectCommands();
    void connectViewMain();
    void buildItemMenus();
    void buildItemInfo();
    void addItemInfoCommands();
    void buildPreview();
    void buildItemTable();
    void buildThumbsMatrix();
    void buildPlaylistTree();
    void buildPlaylistContextMenu();
    void connectCellScaleSlider();
    void selectAll();
    void updateItemCommands();
    QWidget* buildApplistPage();
    void buildPrefsAndHelp();
    void buildHelpMenu();
    void bindMenuIcons();

    AlertPresenter& alerts_;
    Cinebrook_AppDelegate appDelegate_;
    TBArrayController tbArrayController_;
    ArrayController filelistArrayController_{recordKeys::filelist};
    ArrayController applistArrayController_{recordKeys::applist};
    TreeController playlistTreeController_{recordKeys::playlist, recordKeys::parent};
    ViewLog viewLog_;
    ViewProcStatus viewProcStatus_;
    FileItemManager fileItemManager_;
    std::unique_ptr<MainWindow> mainWindow_;
    std::unique_ptr<ViewMain> viewMain_;
    // Ordinary windows of their own; the controller goes before them.
    std::unique_ptr<ItemInfoWindow> infoWindow_;
    std::unique_ptr<ThumbsSettingWindow> thumbsSettingWindow_;
    std::unique_ptr<ViewItemInfo> viewItemInfo_;
    PreviewImageView* previewImageView_ = nullptr;      // owned by the window
    MenuItemLabelColor* menuLabelColor_ = nullptr;      // owned by the window
    MenuItemLabelColor* playlistLabelColor_ = nullptr;  // owned by the playlist menu
    QMenu* itemMenu_ = nullptr;
    std::unique_ptr<QMenu> cmFilelist_;
    ItemCommands itemCommands_;
    FilelistTableView* filelistTableView_ = nullptr;  // owned by the window
    ThumbsMatrix* thumbsMatrix_ = nullptr;            // owned by the window
    std::unique_ptr<MenuSelectPageIndex> pageMenu_;
    PlaylistOutlineView* olvPlaylist_ = nullptr;        // owned by the window
    QAbstractButton* btnAddPlaylist_ = nullptr;          // owned by the window
    QAbstractButton* btnRemovePlaylist_ = nullptr;       // owned by the window
    std::unique_ptr<QMenu> cmPlaylist_;
    MenuItemAddToPlaylist* menuAddToPlaylist_ = nullptr;  // owned by the window
    MenuItemShowInPlaylist* menuShowPlaylist_ = nullptr;  // owned by the window
    std::unique_ptr<ViewApplist> viewApplist_;
    ApplistTableView* applistTableView_ = nullptr;  // owned by the preferences window
    std::unique_ptr<ViewPrefs> viewPrefs_;
    MenuItemApplist* menuApplist_ = nullptr;  // owned by the window
    QAction* prefsAction_ = nullptr;
    QAction* helpAction_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    std::unique_ptr<LastWindowCloseWatcher> lastWindowCloseWatcher_;
    bool quitSequenceRunning_ = false;
    bool quitting_ = false;
    // Last, so it stops before anything that observes the preferences goes.
    platform::DefaultsFileWatcher preferencesWatcher_;
};

}  // namespace cinebrook
