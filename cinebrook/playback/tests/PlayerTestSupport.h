#pragma once

#include "CatalogueTestSupport.h"
#include "FullScreenWindow.h"
#include "MainInterface.h"
#include "ManagedObject.h"
#include "MoviePlayerView.h"
#include "NotificationCenter.h"
#include "PlayerWiring.h"
#include "ScriptedAlertPresenter.h"
#include "ViewPlayer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace cinebrook::testing {

// The names of notifications posted with one sender, in order.
class PostedNotifications {
public:
    PostedNotifications(std::initializer_list<const char*> names, const void* sender);
    ~PostedNotifications();
    PostedNotifications(const PostedNotifications&) = delete;
    PostedNotifications& operator=(const PostedNotifications&) = delete;

    int count(const std::string& name) const;
    std::vector<std::string> names;

private:
    std::vector<platform::NotificationCenter::Token> tokens_;
};

// The program's main interface and its player, wired as the program wires them, for a fresh
// user: movies play without picture or sound unless a test asks for pictures, the repeat
// interval is 0.2 s, alerts are scripted, and the items handed on to the controller panel and the
// chapter window (which get them too) are kept.
class PlayerTest : public FreshUserTest {
protected:
    using ObjectRef = platform::objectstore::ObjectRef;

    static constexpr float repeatInterval = 0.2f;

    void SetUp() override;
    void TearDown() override;
    // Runs before the interfaces are made, for a store or preferences they start with.
    virtual void prepareStart() {}

    MainInterface& mainInterface() { return *interface_; }
    PlayerInterface& player() { return wiring_->player(); }
    ViewPlayer& viewPlayer() { return player().viewPlayer(); }
    MoviePlayerView& view() { return player().moviePlayerView(); }
    FullScreenWindow& playerWindow() { return player().playerWindow(); }
    ArrayController& filelist() { return interface_->filelistArrayController(); }

    // Imports the fixture movies, listed by path in reverse order.
    std::vector<ObjectRef> importMovies(std::initializer_list<const char*> names);
    // Plays the item as a double-click would, and waits until it plays (or shows the
    // placeholder). A short movie on a loaded machine may have played to its end by then.
    void playItem(const ObjectRef& item);
    // Waits until the movie is loaded and any seek has landed.
    bool settled();
    bool playing();
    double currentSeconds();

    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    std::unique_ptr<PlayerWiring> wiring_;
    std::vector<ObjectRef> panelItems_;    // handed to the controller panel
    std::vector<ObjectRef> chapterItems_;  // handed to the chapter window
};

}  // namespace cinebrook::testing
