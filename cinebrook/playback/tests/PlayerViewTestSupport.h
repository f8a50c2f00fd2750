#pragma once

#include "CatalogueTestSupport.h"
#include "ManagedObject.h"
#include "MoviePlayerView.h"
#include "TestMovies.h"
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::objectstore {
class ObjectContext;
}

namespace cinebrook::testing {

// Runs the event loop until the condition holds; false when a generous deadline passed first.
bool spinUntil(const std::function<bool()>& condition);

// The names of the player's notifications posted with the view as object, in order.
class PlayerNotifications {
public:
    explicit PlayerNotifications(const MoviePlayerView& view);
    ~PlayerNotifications();
    std::vector<std::string> names;
    int count(const std::string& name) const;

private:
    std::vector<platform::NotificationCenter::Token> tokens_;
};

// A fresh user (registered defaults, nothing stored, in private folders), an in-memory
// library for records, and a movie view whose movies play without picture or sound.
class PlayerViewTest : public FreshUserTest {
protected:
    PlayerViewTest();
    ~PlayerViewTest() override;
    void SetUp() override;

    platform::objectstore::ObjectRef recordFor(const std::filesystem::path& path);
    // Loads the record of the path and waits until mpv has the file.
    void load(const std::filesystem::path& path, bool isPlay);
    bool settled() const;

    std::unique_ptr<platform::objectstore::ObjectContext> context_;
    std::unique_ptr<MoviePlayerView> view_;
};

}  // namespace cinebrook::testing
