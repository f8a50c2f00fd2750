#pragma once

#include "PlayerInterface.h"

#include <QList>

#include <memory>

class QAction;
class QWidget;

namespace cinebrook {

class AlertPresenter;
class MainInterface;

// The program's player: a PlayerInterface made from the main interface's controllers, progress
// window and alerts, whose controller the main window's play commands hand their items to and
// which plays the main window's selection for previous, next and the repeat modes. Both menu
// bars show the same menus: the main window's, then the player's. Goes before the main
// interface it was made from. The menus' shortcuts also work in the floating controller panel.
class PlayerWiring {
public:
    PlayerWiring(MainInterface& mainInterface, AlertPresenter& alerts);
    ~PlayerWiring();
    PlayerWiring(const PlayerWiring&) = delete;
    PlayerWiring& operator=(const PlayerWiring&) = delete;

    PlayerInterface& player() const { return *player_; }

private:
    void shareMenus();
    static void addShortcutsOfMenus(const QList<QAction*>& actions, QWidget& window);

    MainInterface& mainInterface_;
    std::unique_ptr<PlayerInterface> player_;
};

}  // namespace cinebrook
