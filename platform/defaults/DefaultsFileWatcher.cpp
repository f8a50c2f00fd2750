#include "DefaultsFileWatcher.h"

#include "Defaults.h"
#include "Log.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kFolderLookMilliseconds = 500;
// What replaces, writes, moves or removes the file, and what takes the folder away. Creating
// a file is left out: a writer that does not write atomically closes it afterwards.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kFolderGone = IN_IGNORED | IN_MOVE_SELF | IN_DELETE_SELF;

std::string lowercase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

DefaultsFileWatcher::DefaultsFileWatcher(Defaults& defaults, Dispatch dispatch)
    : defaults_(defaults),
      dispatch_(std::move(dispatch)),
      folder_(defaults.path().parent_path()),
      fileName_(lowercase(defaults.domain() + ".plist")),
      inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      stopEvent_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (inotify_ < 0 || stopEvent_ < 0) {
        logMessage("Cannot follow changes to the preferences in %s: %s", folder_.c_str(), std::strerror(errno));
        closeIfOpen(inotify_);
        closeIfOpen(stopEvent_);
        return;
    }
    // Watched before the thread starts, so that no write made after construction is missed.
    watchFolder();
    thread_ = std::thread([this] { run(); });
}

DefaultsFileWatcher::~DefaultsFileWatcher() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        while (::write(stopEvent_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    closeIfOpen(inotify_);
    closeIfOpen(stopEvent_);
}

bool DefaultsFileWatcher::watchFolder() {
    folderWatch_ = ::inotify_add_watch(inotify_, folder_.c_str(), kFolderEvents);
    return folderWatch_ >= 0;
}

void DefaultsFileWatcher::stopWatchingFolder() {
    if (folderWatch_ >= 0) ::inotify_rm_watch(inotify_, folderWatch_);
    folderWatch_ = -1;
}

void DefaultsFileWatcher::run() {
    for (;;) {
        std::array<pollfd, 2> waited{{{inotify_, POLLIN, 0}, {stopEvent_, POLLIN, 0}}};
        const int timeout = folderWatch_ < 0 ? kFolderLookMilliseconds : -1;
        const int ready = ::poll(waited.data(), waited.size(), timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            logMessage("Stopped following changes to the preferences in %s: %s", folder_.c_str(), std::strerror(errno));
            return;
        }
        if ((waited[1].revents & POLLIN) != 0) return;
        if (ready == 0) {
            // The folder may have come with the file in it: what was written is read now.
            if (watchFolder()) takeInChanges();
            continue;
        }
        if (readEvents()) takeInChanges();
    }
}

void DefaultsFileWatcher::takeInChanges() {
    if (!dispatch_) {
        defaults_.readOutsideChanges();
        return;
    }
    dispatch_([&defaults = defaults_] { defaults.readOutsideChanges(); });
}

bool DefaultsFileWatcher::readEvents() {
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool concernsTheFile = false;
    for (;;) {
        const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return concernsTheFile;
        for (std::size_t offset = 0; offset + sizeof(inotify_event) <= static_cast<std::size_t>(length);) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + offset, sizeof event);
            const char* name = buffer.data() + offset + sizeof event;
            offset += sizeof event + event.len;
            if (offset > static_cast<std::size_t>(length)) break;
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                concernsTheFile = true;  // events were lost: the file is looked at all the same
            } else if (event.wd != folderWatch_) {
                continue;  // a watch already given up
            } else if ((event.mask & kFolderGone) != 0) {
                // Looked for again until it is back; what it held is gone with it.
                if ((event.mask & IN_IGNORED) != 0) folderWatch_ = -1;
                else stopWatchingFolder();
                concernsTheFile = true;
            } else if (event.len > 0 && lowercase(std::string(name, ::strnlen(name, event.len))) == fileName_) {
                concernsTheFile = true;
            }
        }
    }
}

}  // namespace platform
