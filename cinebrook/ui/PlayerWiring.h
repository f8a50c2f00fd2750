#pragma once

#include "PlayerInterface.h"

#include <memory>

namespace cinebrook {

class AlertPresenter;
class MainInterface;

// The program's player: a PlayerInterface made from the main interface's controllers, progress
// window and alerts, whose controller the main window's play commands hand their items to and
// which plays the main window's selection for previous, next and the repeat modes. Both menu
// bars show the same menus: the main window's, then the player's. Goes before the main
// interface it was made from.
class PlayerWiring {
public:
    PlayerWiring(MainInterface& mainInterface, AlertPresenter& alerts);
    ~PlayerWiring();
    PlayerWiring(const PlayerWiring&) = delete;
    PlayerWiring& operator=(const PlayerWiring&) = delete;

    PlayerInterface& player() const { return *player_; }

private:
    void shareMenus();

    MainInterface& mainInterface_;
    std::unique_ptr<PlayerInterface> player_;
};

}  // namespace cinebrook
