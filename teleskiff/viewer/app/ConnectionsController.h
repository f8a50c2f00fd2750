#pragma once

#include "ApplicationLifetime.h"
#include "BonjourDetection.h"
#include "HostEntry.h"
#include "ObserverRegistration.h"
#include "OwnedSocket.h"
#include "PortMapper.h"
#include "PreferenceKeys.h"
#include "PreferenceObserver.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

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
// list window forward when the program is active with no window in front (and back when the
// last connection ends after the user closed it: ApplicationLifetime), and ends every
// connection at quit. Each connection is a ConnectionController on its own thread; this
// controller keeps none of them. Main thread only.
//
// Reverse connections: while "allowreverseconnection" is on, a listener waits for servers that
// connect to us. Each one it accepts waits in the incoming-connection panel, which names the
// peer, until the user picks the stored host whose settings it gets (Accept) or refuses it
// (Deny, the panel's close button, Escape); meanwhile later servers wait in the listen queue.
// While "allowreverseportmapping" is on as well, the port mapper asks the router to forward the
// listener's port, and the status line beside the two switches tells how that went: the public
// address, or why there is none (the mapper keeps trying on its own).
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
    // How long quitting waits for the connections' clean-ups and the port mapper's stop.
    static constexpr std::chrono::milliseconds quitPatience{2000};

    // The reverse-connection status line.
    static constexpr const char* notUsingReverseConnectionsText = "Not using reverse connections.";
    // The listener's port could not be opened (%1 the port): another program listens on it, the
    // system refuses it to the user, or, with the system's reason (%2), anything else.
    static constexpr const char* portInUseFormat = "Port %1 is in use by another program.";
    static constexpr const char* portPermissionDeniedFormat = "Permission denied for port %1.";
    static constexpr const char* portNotOpenedFormat = "Port %1 could not be opened: %2.";
    static constexpr const char* tryingPortMappingText = "Trying to start portmapping...";
    static constexpr const char* portMappingNotUsedText = "Portmapping not used.";
    static constexpr const char* checkingPortStatusText = "Checking port status...";
    static constexpr const char* publicMappingFormat = "vnc://%1:%2";
    static constexpr const char* noPublicMappingText = "No public mapping.";
    // Said after noPublicMappingText, as the mapper's last round found it.
    static constexpr const char* noRouterAnsweredText = "No router answered.";
    static constexpr const char* noDefaultRouteText = "No default route to a router.";
    static constexpr const char* routerRefusedText = "The router refused the port.";
    static constexpr const char* acceptFailedText = "got incoming connectio without handle - ignoring";
    static constexpr std::uint16_t defaultReversePort = 5500;
    static constexpr std::uint16_t lowestReversePort = 1024;

    // Opens the reverse-connection listener on a port: its descriptor, or -1 with errno telling
    // why and nothing left open. The program's listens on every interface (listenOnTCPPort);
    // tests listen on loopback.
    using ListenerOpener = std::function<int(std::uint16_t port)>;

    // `discovery` is the mDNS daemon discovery browses and `portMapper` the process's mapper
    // (PortMapper::shared() in the program); both outlive this controller.
    ConnectionsController(MainInterface& interface, platform::Defaults& preferences, EngineApplication& application,
                          Beeper& beeper, QBXAlertPresenter& alerts, platform::bonjour::DiscoveryBackend& discovery,
                          platform::portmap::PortMapper& portMapper, ListenerOpener openListener);
    ~ConnectionsController() override;

    // "reverseportnumber" as the listener's port: cut to 16 bits, and 5500 below 1024.
    static std::uint16_t reversePortFor(std::int64_t preference);

    // The launch sequence: the crash-report check (which may wait in a modal alert), the
    // discovery detector, the preferences followed, the reverse-connection listener as
    // "allowreverseconnection" says, then discovery as "bonjourdisabled" says.
    void applicationDidFinishLaunching();
    // Stores the preferences, stops the port mapper and discovery, then ends every open
    // connection: open credentials panels and "ssh alert" boxes are closed (answering nothing
    // and No), SSH tunnels are told the program ends, every transport is disconnected, and the
    // clean-ups get up to quitPatience on this thread, while the port mapper takes its mapping
    // away within the same time. True when every connection has gone.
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
    // A connection failed before it showed a window: an alert says why, once the event loop
    // is free (the failure is announced from the connection's clean-up).
    void connectionDidFail(const std::string& hostName, const std::string& reason);

    // Opens or closes the listener as "allowreverseconnection" says (a changed port takes
    // effect after switching off and on), then setupPortmapper.
    void setupReverseConnection();
    // Starts the mapping of the listener's port while both switches are on and it is open;
    // otherwise stops the mapper.
    void setupPortmapper();
    void portMapperDidStartWork();
    void portMapperDidFinishWork();
    // The listener has a connection waiting: it is accepted and shown in the panel.
    void connectionAcceptedInBackground();
    // The panel's answers. Either starts the next accept while the listener is open.
    void incomingConnectionAccept();
    void incomingConnectionDeny();

    // The listener's port; nothing while it is closed.
    std::optional<std::uint16_t> listenerPort() const;

private:
    void connectSelectedHost(Qt::KeyboardModifiers held);
    void observePreferences();
    std::optional<std::string> connectionActionFor(const HostEntry& entry) const;
    HostEntryHandle entryFor(const void* object) const;
    static void closeOpenQuestions();

    void connectIncomingConnectionPanel();
    void observePortMapper();
    // "No public mapping." with the reason after it, when there is one.
    static QString noPublicMappingStatus(platform::portmap::MappingFailure failure);
    // Why the listener could not open `port`, from the system's error number.
    static QString listenerFailureStatus(std::uint16_t port, int error);
    void showStatus(const QString& text);
    void openListener();
    void closeListener();
    void acceptNextConnection();
    void showIncomingConnectionPanel();
    HostEntryHandle markDefaultReverseHost(const std::string& title, bool makeDefault);

    MainInterface& interface_;
    platform::Defaults& preferences_;
    EngineApplication& application_;
    Beeper& beeper_;
    QBXAlertPresenter& alerts_;
    platform::bonjour::DiscoveryBackend& discovery_;
    std::unique_ptr<BonjourDetection> bonjourDetector_;
    platform::portmap::PortMapper& tcmPortmapper_;
    const ListenerOpener openListener_;
    std::map<std::string, std::function<void()>> preferenceHandlers_;
    std::vector<std::unique_ptr<PreferenceObserver>> preferenceObservers_;
    bool visibilityCheckQueued_ = false;

    // The listener (invalid while closed), its port, and the notifier that watches it for the
    // next connection (off while the panel waits). The notifier goes before the socket.
    OwnedSocket serverSocket_;
    std::uint16_t listenerPort_ = 0;
    std::unique_ptr<QSocketNotifier> socketHandle_;
    // The accepted socket while the panel waits for the user's answer.
    OwnedSocket incomingConnectionHandle_;

    std::vector<platform::ObserverRegistration> observers_;
    ApplicationLifetime lifetime_;
};

}  // namespace teleskiff
