#include "ConnectionTestSupport.h"

#include "PreferenceKeys.h"
#include "TestPreferences.h"
#include "UserDefaultsLoader.h"

#include <QCoreApplication>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>

// Where the build put Teleskiff's resource folder in the checkout (defined in a source the build makes).
extern const char* const teleskiffResourcesDir;

namespace teleskiff {

namespace {

platform::Defaults& registerShippedDefaults() {
    platform::Defaults& preferences = TestPreferences::isolated();
    if (!UserDefaultsLoader::initialize(preferences,
                                        std::filesystem::path(teleskiffResourcesDir) / "UserDefaults.plist")) {
        // Throwing leaves the static below uninitialized, so a later call tries the load again.
        throw std::runtime_error("the shipped defaults cannot be read");
    }
    return preferences;
}

}  // namespace

platform::Defaults& connectionTestPreferences() {
    // Initialized once per process on first use; every caller shares the same preferences.
    static platform::Defaults& preferences = registerShippedDefaults();
    return preferences;
}

platform::plist::Dictionary loopbackHostSettings(const std::string& hostName, std::uint16_t port,
                                                 platform::plist::Dictionary more) {
    platform::plist::Dictionary settings{
        {PreferenceKeys::hostName, hostName},
        {PreferenceKeys::networkAddresses, "127.0.0.1"},
        {PreferenceKeys::portNumber, static_cast<int>(port)},
        {PreferenceKeys::encodingTypes, connectionTestPreferences().arrayForKey(PreferenceKeys::encodingTypes)},
    };
    // Entries in `more` replace the defaults; the full-screen test's lossless encoding list
    // replaces the shipped one this way.
    for (auto& [key, value] : more) settings.insert_or_assign(key, std::move(value));
    return settings;
}

int listenOnLoopbackPort(std::uint16_t port) {
    // SOCK_CLOEXEC keeps the socket out of programs the tests start.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 5) != 0) {
        // close may overwrite errno, so the bind or listen failure is saved and restored for the
        // caller.
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    // The caller owns the descriptor and must close it.
    return fd;
}

platform::portmap::PortMapper::Options loopbackPortMapping() { return {.natPmpGateway = "127.0.0.1", .upnp = false}; }

bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        // The condition is always tested before the deadline, so it is tried at least once even
        // with no patience left.
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Up to 10 ms of events run each turn; without this, queued signals and main-thread
        // clean-up would never run while a test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

StatusTextLog::StatusTextLog(const HostEntryHandle& entry) {
    // Qt drops the connection when this log is destroyed, so the lambda never runs on a dead log.
    HostEntry* watched = entry.get();
    connect(watched, &HostEntry::valueChanged, this, [this, watched](const QString& key) {
        // Only status text changes are kept, each one appended in order, repeats included.
        if (key == PreferenceKeys::connectionStatusText) texts_.push_back(watched->value(key.toStdString()).toString());
    });
}

bool StatusTextLog::showed(const std::string& text) const {
    // True if the text appeared at any point, not only as the latest status.
    return std::find(texts_.begin(), texts_.end(), text) != texts_.end();
}

}  // namespace teleskiff
