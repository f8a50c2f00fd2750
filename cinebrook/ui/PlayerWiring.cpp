#include "PlayerWiring.h"

#include "FullScreenWindow.h"
#include "MainInterface.h"
#include "UserDefaultsWindowState.h"

#include <QMenu>
#include <QMenuBar>

namespace cinebrook {

PlayerWiring::PlayerWiring(MainInterface& mainInterface, AlertPresenter& alerts) : mainInterface_(mainInterface) {
    player_ = std::make_unique<PlayerInterface>(PlayerInterface::MainSide{
        mainInterface.tbArrayController(), mainInterface.filelistArrayController(), mainInterface.viewProcStatus(),
        alerts, userDefaultsExtension_::setWindowRect, userDefaultsExtension_::saveWindowRect});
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
    for (QMenu* menu : player_->menus()) mainMenuBar->addMenu(menu);
    QMenuBar* playerMenuBar = player_->playerWindow().menuBar();
    playerMenuBar->clear();
    playerMenuBar->addActions(mainMenuBar->actions());
}

}  // namespace cinebrook
