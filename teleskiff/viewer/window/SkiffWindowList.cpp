/*
 * Keeps one process-wide list of connection windows in the order they were added. Windows add and
 * remove themselves through friendship, and each real change emits changed.
 */
#include "SkiffWindowList.h"

#include "SkiffWindow.h"

#include <algorithm>

namespace teleskiff {

SkiffWindowList& SkiffWindowList::shared() {
    // Never destroyed: windows may still leave it while the process's statics go.
    static SkiffWindowList* const list = new SkiffWindowList;
    return *list;
}

std::vector<QWidget*> SkiffWindowList::menuWindows(bool withHostList) const {
    std::vector<QWidget*> listed;
    // The host list window is skipped once it is gone, because its QPointer then reads as null.
    if (withHostList && hostListWindow_) listed.push_back(hostListWindow_);
    listed.insert(listed.end(), windows_.begin(), windows_.end());
    return listed;
}

void SkiffWindowList::add(SkiffWindow* window) {
    // Adding a window that is already listed does nothing and emits no signal.
    if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
    windows_.push_back(window);
    emit changed();
}

void SkiffWindowList::remove(SkiffWindow* window) {
    const auto found = std::find(windows_.begin(), windows_.end(), window);
    // Removing a window that is not listed does nothing and emits no signal.
    if (found == windows_.end()) return;
    windows_.erase(found);
    emit changed();
}

}  // namespace teleskiff
