#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace platform {

class Defaults;

// Follows a preferences domain's file for the changes other processes make to it (a
// `defaults write`, another program): a thread of its own waits on the file's folder through
// inotify and, for each change of the file, has the domain take it in
// (Defaults::readOutsideChanges), so the domain's observers hear of the keys that changed
// moments after the write. The domain's own writes are recognised and not reported again.
// While the folder does not exist (a fresh user), it is looked for twice a second. Stopping,
// at destruction, joins the thread.
class DefaultsFileWatcher {
public:
    // Hands the taking-in to the thread where it is to run. Without one it runs on the
    // watcher's thread, and the observers are called there; a program whose observers live on
    // its main thread hands it to that thread. What it is handed holds the domain, not the
    // watcher, so it may run after the watcher is gone.
    using Dispatch = std::function<void(std::function<void()> takeIn)>;

    explicit DefaultsFileWatcher(Defaults& defaults, Dispatch dispatch = {});
    ~DefaultsFileWatcher();
    DefaultsFileWatcher(const DefaultsFileWatcher&) = delete;
    DefaultsFileWatcher& operator=(const DefaultsFileWatcher&) = delete;

private:
    void run();
    bool watchFolder();
    void stopWatchingFolder();
    // Reads the events waiting; true when one concerns the domain's file or the folder itself.
    bool readEvents();
    void takeInChanges();

    Defaults& defaults_;
    const Dispatch dispatch_;
    const std::filesystem::path folder_;
    const std::string fileName_;  // in lower case: the domain's file may be named in any case
    int inotify_ = -1;
    int folderWatch_ = -1;
    int stopEvent_ = -1;
    std::thread thread_;
};

}  // namespace platform
