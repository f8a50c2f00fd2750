/*
 * Tests NotificationCenter delivery and removal, and ObserverRegistration's lifetime handling.
 * Observers are lambdas that write into a locked Journal, so results can be compared as ordered
 * lists of strings. The threaded tests use latches to fix the moment a callback is running while
 * another thread removes its observer.
 */
#include "NotificationCenter.h"
#include "ObserverRegistration.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverRegistration;

// Records what observers saw, from any thread.
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard guard(lock_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard guard(lock_);
        return entries_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};

TEST(NotificationCenter, DeliversMatchingObserversInRegistrationOrderOnThePostingThread) {
    NotificationCenter center;
    // Two distinct objects serve only as sender addresses; their values never matter.
    const int firstSender = 0;
    const int secondSender = 0;
    Journal journal;
    std::vector<std::thread::id> callingThreads;
    auto observer = [&](std::string label) {
        return [&, label](const Notification& notification) {
            callingThreads.push_back(std::this_thread::get_id());
            journal.add(label + ":" + notification.name + ":" + notification.userInfo.toString());
        };
    };
    // As the expected entries show, an empty name or a null sender matches anything in that
    // position.
    center.addObserver("", nullptr, observer("everything"));
    center.addObserver("Alpha", nullptr, observer("alpha"));
    center.addObserver("", &firstSender, observer("first"));
    center.addObserver("Alpha", &secondSender, observer("alphaFromSecond"));

    std::thread::id postingThread;
    std::thread poster([&] {
        postingThread = std::this_thread::get_id();
        center.post("Alpha", &firstSender, "a1");
        center.post("Beta", &secondSender, "b2");
        center.post("Alpha", &secondSender, "a2");
    });
    poster.join();

    // Beta from secondSender matches only the unfiltered observer; alphaFromSecond needs both name
    // and sender, so it sees only the third post.
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{
                                     "everything:Alpha:a1", "alpha:Alpha:a1", "first:Alpha:a1",
                                     "everything:Beta:b2",
                                     "everything:Alpha:a2", "alpha:Alpha:a2", "alphaFromSecond:Alpha:a2"}));
    // Seven deliveries in total, each on the poster thread rather than the test thread.
    EXPECT_EQ(callingThreads, std::vector<std::thread::id>(7, postingThread));
}

TEST(NotificationCenter, RemovalFromAnotherThreadWaitsForTheRunningCallback) {
    NotificationCenter center;
    std::latch callbackEntered(1);
    std::latch callbackMayFinish(1);
    std::atomic<bool> callbackFinished = false;
    std::atomic<int> calls = 0;
    const auto token = center.addObserver("Blocking", nullptr, [&](const Notification&) {
        ++calls;
        callbackEntered.count_down();
        callbackMayFinish.wait();
        callbackFinished = true;
    });

    std::thread poster([&] { center.post("Blocking", nullptr); });
    // The removal starts only once the callback is running, so removeObserver must deal with an
    // active call.
    callbackEntered.wait();
    bool finishedWhenRemovalReturned = false;
    std::thread remover([&] {
        center.removeObserver(token);
        // Read right after removeObserver returns; it is true only if the removal waited for the
        // callback to finish.
        finishedWhenRemovalReturned = callbackFinished;
    });
    // Gives the remover time to get stuck in the removal; the assertion does not depend on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    callbackMayFinish.count_down();
    remover.join();
    poster.join();

    EXPECT_TRUE(finishedWhenRemovalReturned);
    // After the removal a further post reaches nobody, so calls stays at the one delivery.
    center.post("Blocking", nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, RemovalFromInsideItsOwnCallbackReturnsAndStopsDelivery) {
    NotificationCenter center;
    int calls = 0;
    NotificationCenter::Token token = 0;
    token = center.addObserver("Once", nullptr, [&](const Notification&) {
        ++calls;
        // token is captured by reference, so the callback sees the value assigned after
        // addObserver returned.
        center.removeObserver(token);
    });

    center.post("Once", nullptr);
    center.post("Once", nullptr);

    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserversMayAddRemoveAndPostDuringDelivery) {
    NotificationCenter center;
    Journal journal;
    NotificationCenter::Token removedLater = 0;
    bool firstCall = true;
    center.addObserver("Outer", nullptr, [&](const Notification&) {
        journal.add("changer");
        if (!firstCall) return;
        firstCall = false;
        center.removeObserver(removedLater);
        center.addObserver("Outer", nullptr, [&](const Notification&) { journal.add("added"); });
        center.post("Inner", nullptr);
    });
    removedLater = center.addObserver("Outer", nullptr, [&](const Notification&) { journal.add("removed"); });
    center.addObserver("Inner", nullptr, [&](const Notification&) { journal.add("inner"); });

    center.post("Outer", nullptr);
    center.post("Outer", nullptr);

    // First post: changer removes "removed" before it is reached, adds "added" (which this
    // delivery does not reach), and the nested post runs "inner" at once. Second post: changer,
    // then the added observer.
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"changer", "inner", "changer", "added"}));
}

TEST(ObserverRegistration, RemovesItsObserverWhenDestroyedAndFollowsMoves) {
    NotificationCenter center;
    int calls = 0;
    ObserverRegistration kept;
    {
        ObserverRegistration registration(center, "Ping", nullptr, [&](const Notification&) { ++calls; });
        center.post("Ping", nullptr);
        // Moving transfers the token, so leaving this scope does not remove the observer, and the
        // next post still counts.
        kept = std::move(registration);
    }
    center.post("Ping", nullptr);
    // Assigning an empty registration resets the old one, so the third post is not delivered and
    // calls ends at 2.
    kept = ObserverRegistration();
    center.post("Ping", nullptr);

    EXPECT_EQ(calls, 2);
}

}  // namespace
