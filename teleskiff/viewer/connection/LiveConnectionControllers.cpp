/*
 * Keeps a process-wide list of raw controller pointers paired with weak references, under one
 * function-local mutex. The raw pointer identifies an entry for remove and isListed even while its
 * controller is being destroyed and no weak reference can lock. The weak reference lets
 * disconnectAll reach only controllers that are still alive, without keeping any of them alive.
 */
#include "LiveConnectionControllers.h"

#include "ConnectionController.h"

#include <algorithm>

namespace teleskiff {

std::mutex& LiveConnectionControllers::lock() {
    // A function-local static is built on first use in a thread-safe way, so every caller on any
    // thread shares this one mutex.
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: clean-ups may still remove themselves while the process's statics go.
std::vector<LiveConnectionControllers::Entry>& LiveConnectionControllers::entries() {
    static auto* const list = new std::vector<Entry>;
    return *list;
}

void LiveConnectionControllers::add(const std::shared_ptr<ConnectionController>& controller) {
    const std::lock_guard<std::mutex> guard(lock());
    // Adding the same controller twice gives two entries; remove drops both, since it erases every
    // match.
    entries().emplace_back(controller.get(), controller);
}

void LiveConnectionControllers::remove(const ConnectionController* controller) {
    const std::lock_guard<std::mutex> guard(lock());
    std::erase_if(entries(), [controller](const Entry& entry) { return entry.first == controller; });
}

std::size_t LiveConnectionControllers::count() {
    const std::lock_guard<std::mutex> guard(lock());
    return entries().size();
}

bool LiveConnectionControllers::isListed(const ConnectionController* controller) {
    const std::lock_guard<std::mutex> guard(lock());
    return std::any_of(entries().begin(), entries().end(),
                       [controller](const Entry& entry) { return entry.first == controller; });
}

// The controllers are reached outside the lock: one whose last reference goes here cleans up,
// and removes itself, right away.
void LiveConnectionControllers::disconnectAll() {
    // The weak references are copied under the lock and locked only afterwards. A final release
    // inside the loop may run a clean-up that calls remove, which takes this same non-recursive
    // mutex.
    std::vector<std::weak_ptr<ConnectionController>> listed;
    {
        const std::lock_guard<std::mutex> guard(lock());
        for (const Entry& entry : entries()) listed.push_back(entry.second);
    }
    for (const std::weak_ptr<ConnectionController>& weak : listed) {
        if (const std::shared_ptr<ConnectionController> controller = weak.lock()) controller->disconnect();
    }
}

}  // namespace teleskiff
