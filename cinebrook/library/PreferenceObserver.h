#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QObject;

namespace cinebrook {

// Follows one key of the program's preferences for as long as it lives: every change calls
// back on the context object's thread (a change made on another thread arrives queued, and
// not at all once the context is gone). Made and destroyed on the context's thread.
class PreferenceObserver {
public:
    PreferenceObserver(const QString& key, QObject* context, std::function<void()> changed);
    ~PreferenceObserver();
    PreferenceObserver(const PreferenceObserver&) = delete;
    PreferenceObserver& operator=(const PreferenceObserver&) = delete;

private:
    std::uint64_t token_;
};

}  // namespace cinebrook
