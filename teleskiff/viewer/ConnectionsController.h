#pragma once

#include "BonjourDetection.h"
#include "HostEntry.h"
#include "ObserverRegistration.h"
#include "PreferenceKeys.h"
#include "PreferenceObserver.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Defaults;
struct Notification;
namespace bonjour {
class DiscoveryBackend;
}  // namespace bonjour
}  // namespace platform

namespace teleskiff {

class Beeper;
class EngineApplication;
class MainInterface;
class QBXAlertPresenter;

// The application controller: it checks for a crash report at launch, runs discovery while
// "bonjourdisabled" is off, starts the connections the user asks for with the host list's
// connect command (and those that discovery's autoconnect choice asks for), brings the host
// list window forward when the program is active with no window in front, and ends every
// connection at quit. Each connection is a ConnectionController on its own thread; this
// controller keeps none of them. Main thread only.
class ConnectionsController : public QObject {
    Q_OBJECT

public:
    static constexpr const char* cantResolveText = "Can't connect, could not resolve host.";
    static constexpr const char* autoconnectAction = "Autoconnect";
    // A discovered server; the object is its HostEntry in the host list.
    static constexpr const char* QBXBonjourDetectedAvailableServerNotification =
        BonjourDetection::QBXBonjourDetectedAvailableServerNotification;
    // The preferences followed from launch on, each through observeValueForKeyPath.
    static constexpr const char* observedPreferences[] = {PreferenceKeys::allowReverseConnection,
                                                          PreferenceKeys::allowReversePortMapping,
                                                          PreferenceKeys::bonjourDisabled};
    // How long quitting waits for the connections' clean-ups.
    static constexpr std::chrono::milliseconds quitPatience{2000};

    // `discovery` is the mDNS daemon discovery browses; it outlives this controller.
    ConnectionsController(MainInterface& interface, platform::Defaults& preferences, EngineApplication& application,
                          Beeper& beeper, QBXAlertPresenter& alerts, platform::bonjour::DiscoveryBackend& discovery);
    ~ConnectionsController() override;

    // The launch sequence: the crash-report check (which may wait in a modal alert), the
    // discovery detector, the preferences followed, then discovery as "bonjourdisabled" says.
    void applicationDidFinishLaunching();
    // Stores the preferences and stops discovery, then ends every open connection: open
    // credentials panels and "ssh alert" boxes are closed (answering nothing and No), SSH
    // tunnels are told the program ends, every transport is disconnected, and the clean-ups get
    // up to quitPatience on this thread. True when every connection has gone.
    bool applicationWillTerminate();

    // A preference changed: the store is written through, then the key's handler runs, if any.
    void observeValueForKeyPath(const std::string& key);
    // For the features that follow preferences (reverse connections, discovery).
    void setPreferenceHandler(const std::string& key, std::function<void()> handler);
    // Stops discovery while "bonjourdisabled" is on, starts it while it is off; nothing before
    // launch.
    void setupBonjour();
    // Null before launch.
    BonjourDetection* bonjourDetector() const { return bonjourDetector_.get(); }

    // The application became active, or a window lost the keyboard: the visibility check is
    // queued once, unless the sender is the host list window or a window has the keyboard.
    void applicationDidBecomeActive(const QObject* sender);
    void checkServerWindowVisibility();

    // The connect command with the keys held as it was given: exactly one selected host, else a
    // beep. Alt asks for the credentials panel even when a login is stored.
    void connectClicked(Qt::KeyboardModifiers held);
    // Starts a connection for a live host list entry, unless it is connecting or connected.
    void connectToHostDictionary(const HostEntryHandle& entry, bool silentLogin);
    // Discovery found the server of `entry`: connects it when its autoconnect action says so.
    void bonjourNotification(const HostEntryHandle& entry);

private:
    void observePreferences();
    std::optional<std::string> connectionActionFor(const HostEntry& entry) const;
    HostEntryHandle entryFor(const void* object) const;
    static void closeOpenQuestions();

    MainInterface& interface_;
    platform::Defaults& preferences_;
    EngineApplication& application_;
    Beeper& beeper_;
    QBXAlertPresenter& alerts_;
    platform::bonjour::DiscoveryBackend& discovery_;
    std::unique_ptr<BonjourDetection> bonjourDetector_;
    std::map<std::string, std::function<void()>> preferenceHandlers_;
    std::vector<std::unique_ptr<PreferenceObserver>> preferenceObservers_;
    bool visibilityCheckQueued_ = false;
    std::vector<platform::ObserverRegistration> observers_;
};

}  // namespace teleskiff
