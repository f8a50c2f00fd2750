#pragma once

#include "Value.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

struct Notification {
    std::string name;
    const void* sender;
    plist::Value userInfo;
};

// Delivers named notifications to observers, synchronously on the posting thread.
class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name matches every name; a null sender matches any sender.
    Token addObserver(std::string name, const void* sender, Callback callback);

    // Once this returns, the callback is never started again, and no call of it is still running
    // on another thread. Called from inside one of the observer's own callbacks it does not wait,
    // since that call could never finish first. Unknown tokens are ignored.
    void removeObserver(Token token);

    // Runs the matching observers in registration order on this thread. The centre's lock is not
    // held while they run, so they may post, add or remove observers. An observer added during a
    // post first hears the next post; one removed before the post reaches it is not called.
    void post(const std::string& name, const void* sender, const plist::Value& userInfo = {});

private:
    struct Observer;
    using ObserverPointer = std::shared_ptr<Observer>;

    std::vector<ObserverPointer> observersMatching(const std::string& name, const void* sender);
    bool beginCall(Observer& observer);
    void endCall(Observer& observer);
    static bool isRunningOnThisThread(const Observer& observer);
    static bool isRunningOnOtherThreads(const Observer& observer);

    std::mutex lock_;
    std::condition_variable callFinished_;
    std::vector<ObserverPointer> observers_;
    Token lastToken_ = 0;
};

}  // namespace platform
