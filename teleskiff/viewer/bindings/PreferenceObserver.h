#pragma once

#include "Defaults.h"

#include <functional>
#include <memory>
#include <string>

namespace teleskiff {

// Follows one preference on the main thread: `changed` runs there after every change of the
// key, whichever thread made it, and never once this object is gone. It reads the store itself:
// a change handed over from another thread may be older than the store by then. Made and
// destroyed on the main thread.
class PreferenceObserver {
public:
    using Callback = std::function<void()>;

    PreferenceObserver(platform::Defaults& preferences, std::string key, Callback changed);
    ~PreferenceObserver();
    PreferenceObserver(const PreferenceObserver&) = delete;
    PreferenceObserver& operator=(const PreferenceObserver&) = delete;

private:
    // Read and cleared on the main thread only; other threads merely pass it on.
    struct Link {
        Callback changed;
        bool alive = true;
    };

    platform::Defaults& preferences_;
    std::shared_ptr<Link> link_;
    platform::Defaults::ObserverToken token_;
};

}  // namespace teleskiff
