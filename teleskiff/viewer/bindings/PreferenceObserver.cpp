#include "PreferenceObserver.h"

#include "MainThread.h"

namespace teleskiff {

PreferenceObserver::PreferenceObserver(platform::Defaults& preferences, std::string key, Callback changed)
    : preferences_(preferences), link_(std::make_shared<Link>(Link{std::move(changed)})) {
    token_ = preferences_.addObserver(std::move(key), [link = link_](const std::string&, const platform::plist::Value&) {
        // Queued, not waited for: the main thread may itself be waiting for the writer.
        platform::runOnMain(
            [link] {
                if (link->alive) link->changed();
            },
            false);
    });
}

PreferenceObserver::~PreferenceObserver() {
    link_->alive = false;
    preferences_.removeObserver(token_);
}

}  // namespace teleskiff
