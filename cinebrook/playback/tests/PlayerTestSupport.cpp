/*
 * Provides the shared fixtures for the player tests. PostedNotifications observes the named
 * notifications from one sender on the default center, records each posted name in order, and
 * removes its observers when destroyed. PlayerTest's SetUp stores the repeat interval, runs
 * prepareStart, builds the main interface and then its wiring, and records items handed to the
 * controller panel and chapter window before passing them on. Tests import movies, play one and
 * poll settled and playing.
 */
#include "PlayerTestSupport.h"

#include "MoviePlayback.h"
#include "PlayerViewTestSupport.h"
#include "TestMovies.h"
#include "UserDefaultsExtension.h"
#include "ViewChapter.h"
#include "ViewPlayController.h"

#include <algorithm>

namespace cinebrook::testing {

PostedNotifications::PostedNotifications(std::initializer_list<const char*> names, const void* sender) {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : names)
        tokens_.push_back(center.addObserver(name, sender, [this](const platform::Notification& notification) {
            this->names.push_back(notification.name);
        }));
}

PostedNotifications::~PostedNotifications() {
    for (const auto token : tokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

int PostedNotifications::count(const std::string& name) const {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

void PlayerTest::SetUp() {
    FreshUserTest::SetUp();
    userDefaultsExtension_::setDefaultFloatValue(repeatInterval, QStringLiteral("optPlayInterval"));
    // Runs before MainInterface exists so a subclass's store or preferences are in place when it
    // starts.
    prepareStart();
    interface_ = std::make_unique<MainInterface>(alerts_);
    wiring_ = std::make_unique<PlayerWiring>(*interface_, alerts_);
    view().setMovieOutputs({false, "null", ""});
    viewPlayer().setPlayControllerHandOff([this](const ObjectRef& item) {
        panelItems_.push_back(item);
        player().viewPlayController().setPlayController(item);
    });
    viewPlayer().setChapterHandOff([this](const ObjectRef& item) {
        chapterItems_.push_back(item);
        player().viewChapter().setChapter(item);
    });
}

void PlayerTest::TearDown() {
    // The wiring was built on *interface_, so it goes first.
    wiring_.reset();
    interface_.reset();
    EXPECT_TRUE(alerts_.allAnswered());
}

std::vector<PlayerTest::ObjectRef> PlayerTest::importMovies(std::initializer_list<const char*> names) {
    QStringList paths;
    for (const char* name : names) paths.append(QString::fromStdString(testMovie(name).string()));
    EXPECT_TRUE(interface_->fileItemManager().importItemWithFilePaths(paths, nullptr, 0));
    // Sorting by filePath descending gives the reverse path order that arrangedObjects returns.
    filelist().setSortDescriptors({{QStringLiteral("filePath"), false}});
    return filelist().arrangedObjects();
}

void PlayerTest::playItem(const ObjectRef& item) {
    // Registered before playing, so an end posted during the wait still stops it.
    PostedNotifications ends({MoviePlayerView::movieDidEndNotification}, &view());
    filelist().setSelectedObjects({item});
    interface_->viewMain().playItem();
    ASSERT_EQ(viewPlayer().params(), item);
    ASSERT_TRUE(spinUntil([&] {
        // Also stops on an ended movie or an unavailable view, so a short clip or the placeholder
        // cannot hang the wait.
        return settled() && (playing() || !ends.names.empty() || !view().isAvailable());
    }));
}

bool PlayerTest::settled() {
    const platform::movie::MoviePlayback* movie = view().loadedMovie();
    return movie && !movie->isSeeking();
}

bool PlayerTest::playing() { return viewPlayer().isPlaying(); }

double PlayerTest::currentSeconds() {
    const platform::movie::MovieTime now = view().loadedMovie()->currentTime();
    // MovieTime is value over scale, e.g. 3000 / 1000 gives 3.0 seconds.
    return static_cast<double>(now.value) / now.scale;
}

}  // namespace cinebrook::testing
