#include "PlayerWiring.h"

#include "ChapterWindow.h"
#include "ControllerWindow.h"
#include "FullScreenWindow.h"
#include "GalleryWindow.h"
#include "HelperExtension.h"
#include "MainInterface.h"
#include "UserDefaultsWindowState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace cinebrook {

PlayerWiring::PlayerWiring(MainInterface& mainInterface, AlertPresenter& alerts) : mainInterface_(mainInterface) {
    player_ = std::make_unique<PlayerInterface>(PlayerInterface::MainSide{
        mainInterface.tbArrayController(), mainInterface.filelistArrayController(), mainInterface.viewProcStatus(),
        alerts, userDefaultsExtension_::setWindowRect, userDefaultsExtension_::saveWindowRect,
        userDefaultsExtension_::setWindowPosition, [&alerts](const void* sender, const QString& path) {
            helperExtension_::showFileInFinder(alerts, sender, path);
        }});
    ViewMain& viewMain = mainInterface.viewMain();
    ViewPlayer& viewPlayer = player_->viewPlayer();
    viewPlayer.setViewMain({[&viewMain] { viewMain.playItem(); }, [&viewMain] { viewMain.playItemWithTimer(); }});
    viewMain.setPlayerHandOff([&viewPlayer](const ViewMain::ObjectRef& record, bool isPlay, bool isOpen, bool isFront) {
        viewPlayer.setPlayerView(record, isPlay, isOpen, isFront);
    });
    shareMenus();
}

PlayerWiring::~PlayerWiring() {
    mainInterface_.viewMain().setPlayerHandOff({});
    player_.reset();
}

// One set of menus: a shortcut works in whichever of the two windows is active.
void PlayerWiring::shareMenus() {
    QMenuBar* mainMenuBar = mainInterface_.mainWindow().menuBar();
    QAction* helpMenu = mainInterface_.helpMenu() ? mainInterface_.helpMenu()->menuAction() : nullptr;
    for (QMenu* menu : player_->menus()) mainMenuBar->insertMenu(helpMenu, menu);
    QMenuBar* playerMenuBar = player_->playerWindow().menuBar();
    playerMenuBar->clear();
    playerMenuBar->addActions(mainMenuBar->actions());
    for (QWidget* floating : std::initializer_list<QWidget*>{&player_->controllerWindow(), &player_->galleryWindow(),
                                                             &player_->chapterWindow()})
        addShortcutsOfMenus(mainMenuBar->actions(), *floating);
    // Full screen hides the player window's menu bar, and Qt turns off the shortcut of an action
    // whose only place is a hidden menu bar: the window holds the menus' actions itself too.
    addShortcutsOfMenus(playerMenuBar->actions(), player_->playerWindow());
}

// A window without a menu bar hears the menus' shortcuts when their commands are its own too.
void PlayerWiring::addShortcutsOfMenus(const QList<QAction*>& actions, QWidget& window) {
    for (QAction* action : actions) {
        if (QMenu* menu = action->menu()) addShortcutsOfMenus(menu->actions(), window);
        else if (!action->shortcut().isEmpty()) window.addAction(action);
    }
}

}  // namespace cinebrook
