/*
 * Helpers for player view tests: an event-loop poll with a deadline, a recorder of the view's
 * player notifications, and a fixture that builds an in-memory object context and a movie view.
 * SetUp runs the fresh-user setup first, then builds the context, then the view. load inserts a
 * filelist record for the path, hands it to the view, and polls until settled reports a loaded
 * movie that is not seeking. Recorded names pile up in the public vector until the recorder is
 * destroyed, which removes every observer it added.
 */
#include "PlayerViewTestSupport.h"

#include "LibraryObjectModel.h"
#include "ObjectContext.h"
#include "StoreCoordinator.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace cinebrook::testing {

bool spinUntil(const std::function<bool()>& condition)
{
    // The deadline is set once per call, 30 seconds ahead on the monotonic clock, so a change of
    // wall-clock time neither shortens nor extends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is checked before any events run, so one that already holds returns true at
    // once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Each pass delivers pending events for up to 10 ms, then sleeps 2 ms before checking
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

PlayerNotifications::PlayerNotifications(const MoviePlayerView& view)
{
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name :
         {MoviePlayerView::movieDidEndNotification, MoviePlayerView::movieRateDidChangedNotification,
          MoviePlayerView::movieFrameDidChangedNotification, MoviePlayerView::windowMouseDidMovedNotification}) {
        // The callback captures this, so the recorder must outlive every post it observes; the
        // destructor removes each token for that reason.
        tokens_.push_back(center.addObserver(name, &view, [this](const platform::Notification& notification) {
            names.push_back(notification.name);
        }));
    }
}

PlayerNotifications::~PlayerNotifications()
{
    for (const auto token : tokens_)
        platform::NotificationCenter::defaultCenter().removeObserver(token);
}

int PlayerNotifications::count(const std::string& name) const
{
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

PlayerViewTest::PlayerViewTest() = default;

void PlayerViewTest::SetUp()
{
    FreshUserTest::SetUp();
    context_ = std::make_unique<platform::objectstore::ObjectContext>(
        std::make_shared<platform::objectstore::StoreCoordinator>(makeLibraryObjectModel()));
    view_ = std::make_unique<MoviePlayerView>();
    view_->setMovieOutputs({false, "null", ""});
}

PlayerViewTest::~PlayerViewTest()
{
    // Resetting here destroys the view in the destructor body, before any member or the
    // FreshUserTest base is torn down.
    view_.reset();
}

platform::objectstore::ObjectRef PlayerViewTest::recordFor(const std::filesystem::path& path)
{
    auto record = context_->insertObject(u"filelist");
    record->setValue(u"filePath", QString::fromStdString(path.string()));
    return record;
}

void PlayerViewTest::load(const std::filesystem::path& path, bool isPlay)
{
    // ASSERT_* in a void helper returns only from load, not from the calling test, which carries
    // on unless it checks HasFatalFailure.
    ASSERT_TRUE(view_->setPlayerView(recordFor(path), isPlay));
    ASSERT_TRUE(spinUntil([this] { return settled(); }));
}

bool PlayerViewTest::settled() const
{
    // The pointer is checked before use: a view with no movie yet is not settled.
    return view_->loadedMovie() != nullptr && !view_->loadedMovie()->isSeeking();
}

}  // namespace cinebrook::testing
