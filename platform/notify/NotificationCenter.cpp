/*
 * Delivers notifications by taking a snapshot of the matching observers under the lock, then
 * calling each one with the lock released. Every call is bracketed by beginCall and endCall, which
 * record the calling thread on the observer. removeObserver erases and marks the observer, then
 * waits on a condition variable until no other thread is inside its callback. Observers are shared
 * pointers, so a snapshot keeps one alive after it leaves the list.
 */
#include "NotificationCenter.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace platform {

struct NotificationCenter::Observer {
    Token token;
    std::string name;
    const void* sender;
    Callback callback;
    // Set under the lock; beginCall checks it, so a snapshot taken before removal skips the
    // observer.
    bool removed = false;
    // One entry per call in progress; a thread appears more than once when posts nest.
    std::vector<std::thread::id> runningOn;

    bool matches(const std::string& postedName, const void* postedSender) const {
        // Both filters must pass; an empty name and a null sender act as wildcards.
        return (name.empty() || name == postedName) && (sender == nullptr || sender == postedSender);
    }
};

NotificationCenter& NotificationCenter::defaultCenter() {
    // A function-local static, so it is built on first use and its construction is thread-safe.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender,
                                                          Callback callback) {
    std::lock_guard guard(lock_);
    // Tokens start at 1 and grow by one, so 0 is never handed out.
    auto observer = std::make_shared<Observer>(
        Observer{++lastToken_, std::move(name), sender, std::move(callback), false, {}});
    observers_.push_back(observer);
    return observer->token;
}

void NotificationCenter::removeObserver(Token token) {
    std::unique_lock guard(lock_);
    auto found = std::find_if(observers_.begin(), observers_.end(),
                              [token](const ObserverPointer& observer) { return observer->token == token; });
    if (found == observers_.end()) return;
    ObserverPointer observer = *found;
    observers_.erase(found);
    observer->removed = true;
    // A nested call on this thread could never finish while we wait, so removal returns at once,
    // without waiting for calls on other threads either.
    if (isRunningOnThisThread(*observer)) return;
    // wait releases the lock while blocked and checks the predicate with it held; endCall's notify
    // wakes it.
    callFinished_.wait(guard, [&observer] { return !isRunningOnOtherThreads(*observer); });
}

void NotificationCenter::post(const std::string& name, const void* sender, const plist::Value& userInfo) {
    const Notification notification{name, sender, userInfo};
    // The snapshot is taken before any callback runs, so observers added meanwhile first hear the
    // next post.
    for (const ObserverPointer& observer : observersMatching(name, sender)) {
        if (!beginCall(*observer)) continue;
        // Observers are third-party code as far as the centre is concerned: a throwing one must
        // still be counted as finished, or removing it would wait forever.
        try {
            observer->callback(notification);
        } catch (...) {
            endCall(*observer);
            throw;
        }
        endCall(*observer);
    }
}

std::vector<NotificationCenter::ObserverPointer> NotificationCenter::observersMatching(const std::string& name,
                                                                                       const void* sender) {
    std::lock_guard guard(lock_);
    std::vector<ObserverPointer> matching;
    for (const ObserverPointer& observer : observers_) {
        if (observer->matches(name, sender)) matching.push_back(observer);
    }
    return matching;
}

bool NotificationCenter::beginCall(Observer& observer) {
    std::lock_guard guard(lock_);
    if (observer.removed) return false;
    observer.runningOn.push_back(std::this_thread::get_id());
    return true;
}

void NotificationCenter::endCall(Observer& observer) {
    {
        std::lock_guard guard(lock_);
        auto entry = std::find(observer.runningOn.begin(), observer.runningOn.end(), std::this_thread::get_id());
        // Only one entry for this thread goes, so the outer calls of nested posts stay counted.
        observer.runningOn.erase(entry);
    }
    // Notified after the lock is released, so woken removers can take it at once.
    callFinished_.notify_all();
}

// Callers hold lock_, since runningOn is read here without locking.
bool NotificationCenter::isRunningOnThisThread(const Observer& observer) {
    return std::find(observer.runningOn.begin(), observer.runningOn.end(), std::this_thread::get_id()) !=
           observer.runningOn.end();
}

bool NotificationCenter::isRunningOnOtherThreads(const Observer& observer) {
    return std::any_of(observer.runningOn.begin(), observer.runningOn.end(),
                       [](std::thread::id id) { return id != std::this_thread::get_id(); });
}

}  // namespace platform
