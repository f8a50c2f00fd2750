/*
 * Starts and watches the program's connections. A connect command, or a discovered host whose
 * action is autoconnect, starts a ConnectionController thread for one host entry; a status written
 * on the entry keeps it from being started twice. For reverse connections it keeps a non-blocking
 * listener watched by a QSocketNotifier and takes one accepted socket at a time. The user then
 * picks a stored host in the incoming-connection panel, and the socket goes to a new controller;
 * port mapping of the listener reports on the status line. Preference changes reach setupBonjour,
 * setupReverseConnection or setupPortmapper through a table of handlers by key. Discovery and the
 * preference observers exist only after applicationDidFinishLaunching, and
 * applicationWillTerminate takes everything down.
 */
#include "ConnectionsController.h"

#include "Beeper.h"
#include "ConnectionController.h"
#include "ConnectionEngineApplication.h"
#include "ConnectionFailure.h"
#include "Defaults.h"
#include "EngineLog.h"
#include "HostListWindow.h"
#include "HostSettingsKeys.h"
#include "IncomingConnectionPanel.h"
#include "LiveConnectionControllers.h"
#include "MainInterface.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "PreferenceKeys.h"
#include "QBXAlertPresenter.h"
#include "QBXCrashReporter.h"
#include "QBXDragArrayController.h"
#include "QBXPanelWindow.h"
#include "SSHSubTask.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "SkiffWindowList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace teleskiff {

namespace {

using platform::plist::Dictionary;
using platform::plist::Value;

// Written under connectionStatus while a connect is under way; any value under that key makes
// connectToHostDictionary ignore the entry.
constexpr std::int64_t connectingStatus = -2;
// Entries of this connectionType take their action list and index from the panelcast preferences
// rather than the Bonjour ones.
constexpr std::int64_t panelcastConnectionType = 2;
// Only the presence of defaultReverseHost is read back (showIncomingConnectionPanel tests
// contains), so the stored value itself carries no meaning.
constexpr const char* defaultReverseHostMark = "1";

// A host entry as the log shows it: {key = value; ...}, lists in parentheses.
std::string describe(const Value& value) {
    // Recurses through containers: a dictionary with a = 1 and b = a list of "x" and 2 prints as
    // {a = 1; b = ("x", 2); }, with a "; " after every pair, the last one included.
    if (const Dictionary* dictionary = value.asDictionary()) {
        std::string text = "{";
        for (const auto& [key, member] : *dictionary) text += key + " = " + describe(member) + "; ";
        return text + "}";
    }
    if (const platform::plist::Array* array = value.asArray()) {
        std::string text = "(";
        // The opening parenthesis alone has length 1, so the separator goes before every element
        // but the first; describe never returns an empty string.
        for (const Value& element : *array) text += (text.size() > 1 ? ", " : "") + describe(element);
        return text + ")";
    }
    if (const std::string* text = value.asString()) return '"' + *text + '"';
    if (const bool* flag = value.asBoolean()) return *flag ? "1" : "0";
    if (const std::int64_t* number = value.asInteger()) return std::to_string(*number);
    if (const double* number = value.asReal()) return std::to_string(*number);
    // Any kind not handled above prints as <>.
    return "<>";
}

// Accepting again after these is still waiting for a connection.
bool acceptMayBeRetried(int error) {
    // EAGAIN and EWOULDBLOCK mean nothing is pending on the non-blocking listener, EINTR means a
    // signal interrupted the call, and ECONNABORTED means the peer left before accept.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED;
}

// False with errno set when it cannot be.
bool setNonBlocking(int descriptor) {
    // The existing flags are kept and O_NONBLOCK is added; if F_GETFL fails with -1, the set is
    // skipped and errno still holds that failure.
    const int flags = ::fcntl(descriptor, F_GETFL);
    return flags >= 0 && ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

// Only wiring happens here: signals, observers and preference handlers. The handlers run only once
// observePreferences has made the observers, at launch.
ConnectionsController::ConnectionsController(MainInterface& interface, platform::Defaults& preferences,
                                             EngineApplication& application, Beeper& beeper,
                                             QBXAlertPresenter& alerts, platform::bonjour::DiscoveryBackend& discovery,
                                             platform::portmap::PortMapper& portMapper, ListenerOpener openListener)
    : interface_(interface),
      preferences_(preferences),
      application_(application),
      beeper_(beeper),
      alerts_(alerts),
      discovery_(discovery),
      tcmPortmapper_(portMapper),
      openListener_(std::move(openListener)),
      lifetime_(interface_.serverListWindow()) {
    // The Option key of the connect command is read when the command is given: a click, a
    // double click or Return.
    connect(interface_.connectButton(), &QAbstractButton::clicked, this,
            [this] { connectClicked(QGuiApplication::queryKeyboardModifiers()); });
    // Passing qApp as sender gets past the host-list test at the top of
    // applicationDidBecomeActive.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) applicationDidBecomeActive(qApp);
    });
    // A window that loses the keyboard: the focus moved to another window of ours, or to none.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // A null focus window means no window of ours holds the keyboard; the same check then
        // decides whether the host list must come back.
        if (focused == nullptr) applicationDidBecomeActive(nullptr);
    });
    observers_.emplace_back(platform::NotificationCenter::defaultCenter(),
                            QBXBonjourDetectedAvailableServerNotification, nullptr,
                            [this](const platform::Notification& notification) {
                                const void* object = notification.sender;
                                // Only the sender's address crosses over. It is matched against
                                // the current host list when the lambda runs, so an entry removed
                                // meanwhile is not found and nothing happens.
                                QMetaObject::invokeMethod(this, [this, object] {
                                    if (const HostEntryHandle entry = entryFor(object)) bonjourNotification(entry);
                                });
                            });
    // Replaces any handler earlier set for the same key; observeValueForKeyPath finds them by key.
    setPreferenceHandler(PreferenceKeys::bonjourDisabled, [this] { setupBonjour(); });
    setPreferenceHandler(PreferenceKeys::allowReverseConnection, [this] { setupReverseConnection(); });
    setPreferenceHandler(PreferenceKeys::allowReversePortMapping, [this] { setupPortmapper(); });
    observePortMapper();
    connectIncomingConnectionPanel();
    observers_.emplace_back(platform::NotificationCenter::defaultCenter(),
                            ConnectionController::QBXConnectionDidFailNotification, nullptr,
                            [this](const platform::Notification& notification) {
                                // A missing key becomes an empty string, and the alert is shown
                                // all the same.
                                const Value* host = notification.userInfo.find(ConnectionController::failedHostNameKey);
                                const Value* reason = notification.userInfo.find(ConnectionController::failureReasonKey);
                                connectionDidFail(host != nullptr ? host->toString() : std::string(),
                                                  reason != nullptr ? reason->toString() : std::string());
                            });
}

ConnectionsController::~ConnectionsController() = default;

// ---- launch and quit --------------------------------------------------------------------------

void ConnectionsController::applicationDidFinishLaunching() {
    QBXCrashReporter::testForCrash(alerts_);
    // Made only here: setupBonjour does nothing before this line.
    bonjourDetector_ = std::make_unique<BonjourDetection>(interface_.hostArrayController(), discovery_);
    observePreferences();
    setupReverseConnection();
    setupBonjour();
}

// The port mapper's stop goes first and runs beside the connections' clean-ups, within the same
// patience. The listener and a connection waiting in the panel end with the process.
bool ConnectionsController::applicationWillTerminate() {
    // Saved first, so the host list's edits are kept even if the wait below runs out.
    preferences_.synchronize();
    tcmPortmapper_.stop();
    if (bonjourDetector_) bonjourDetector_->stop();
    // Answers pending questions before the disconnect, so threads blocked on the user can end
    // within the patience.
    closeOpenQuestions();
    platform::NotificationCenter::defaultCenter().post(QBXApplicationWillTerminateNotification, qApp);
    LiveConnectionControllers::disconnectAll();
    // One deadline serves both the connections and the port mapper, so the whole shutdown waits at
    // most quitPatience plus one last loop step.
    const auto deadline = std::chrono::steady_clock::now() + quitPatience;
    while (LiveConnectionControllers::count() > 0 && std::chrono::steady_clock::now() < deadline) {
        // Events keep running in 10 ms slices while the loop waits, so work handed to the main
        // thread can still run; the 1 ms sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // True only when every connection ended in time; the port mapper's state does not count.
    tcmPortmapper_.waitUntilIdle(deadline);
    return LiveConnectionControllers::count() == 0;
}

// A connection thread waiting for the user's answer would keep its connection open: closing a
// credentials panel answers it with nothing, closing the "ssh alert" box with No.
void ConnectionsController::closeOpenQuestions() {
    // Only visible top-level windows are looked at; other kinds of windows stay as they are.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        if (auto* panel = qobject_cast<QBXPanelWindow*>(window)) panel->close();
        if (auto* box = qobject_cast<QMessageBox*>(window)) box->done(QMessageBox::No);
    }
}

// ---- preferences ------------------------------------------------------------------------------

void ConnectionsController::observeValueForKeyPath(const std::string& key) {
    // Synchronized before the handler runs, so the handler reads the value just changed.
    preferences_.synchronize();
    // A key without a handler is ignored.
    const auto handler = preferenceHandlers_.find(key);
    if (handler != preferenceHandlers_.end()) handler->second();
}

void ConnectionsController::setPreferenceHandler(const std::string& key, std::function<void()> handler) {
    preferenceHandlers_[key] = std::move(handler);
}

void ConnectionsController::observePreferences() {
    // One observer per listed key; each passes its own key back, so one entry point serves them
    // all.
    for (const char* key : observedPreferences) {
        preferenceObservers_.push_back(
            std::make_unique<PreferenceObserver>(preferences_, key, [this, key] { observeValueForKeyPath(key); }));
    }
}

void ConnectionsController::setupBonjour() {
    if (!bonjourDetector_) return;
    if (preferences_.boolForKey(PreferenceKeys::bonjourDisabled)) {
        bonjourDetector_->stop();
    } else {
        bonjourDetector_->start();
    }
}

// ---- window visibility ------------------------------------------------------------------------

void ConnectionsController::applicationDidBecomeActive(const QObject* sender) {
    // A request made for the host list window itself is ignored.
    if (sender == &interface_.serverListWindow()) return;
    // Only when the application is active and none of its windows is.
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || QApplication::activeWindow() != nullptr) return;
    // Posted when idle, once however often it is asked for meanwhile.
    if (visibilityCheckQueued_) return;
    // The flag is set until the queued check runs, so a burst of focus changes yields one check.
    visibilityCheckQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        visibilityCheckQueued_ = false;
        checkServerWindowVisibility();
    });
}

void ConnectionsController::checkServerWindowVisibility() {
    // The host list comes back only while the program is active, no window is active and no
    // connection window is open.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow() == nullptr) {
        if (!SkiffWindowList::shared().windows().empty()) return;
        HostListWindow& hostList = interface_.serverListWindow();
        hostList.show();
        hostList.raise();
        hostList.activateWindow();
    }
    // Whatever happened above, an active connection window gets the keyboard into its view, so
    // keys go to the server.
    if (auto* window = qobject_cast<SkiffWindow*>(QApplication::activeWindow())) {
        if (SkiffOpenGLView* view = window->contentView()) view->setFocus();
    }
}

// ---- connecting -------------------------------------------------------------------------------

void ConnectionsController::connectClicked(Qt::KeyboardModifiers held) {
    connectSelectedHost(held);
    // The host list's edits are saved once the connection is under way: the write waits for the
    // disk, and the connection needs nothing of it.
    preferences_.synchronize();
}

void ConnectionsController::connectSelectedHost(Qt::KeyboardModifiers held) {
    const std::vector<HostEntryHandle> selected = interface_.hostArrayController().selectedObjects();
    // Exactly one selected entry is needed; none or several only beep.
    if (selected.size() != 1) {
        beeper_.beep();
        return;
    }
    const HostEntryHandle& entry = selected.front();
    ENGINE_LOG("will connect to:%s %s", entry->value(PreferenceKeys::hostName).toString().c_str(),
               entry->value(PreferenceKeys::networkAddresses).toString().c_str());
    // Holding Alt turns the silent login off: an Alt-click removes silentLogin from the settings
    // copy, and a plain click sets it.
    connectToHostDictionary(entry, !held.testFlag(Qt::AltModifier));
}

void ConnectionsController::connectToHostDictionary(const HostEntryHandle& entry, bool silentLogin) {
    // Any status, the connecting mark included, means a connection for this entry is already under
    // way.
    if (entry->contains(PreferenceKeys::connectionStatus)) return;
    entry->setValue(PreferenceKeys::connectionStatus, connectingStatus);
    // The settings are a copy, so adding or removing silentLogin never touches the stored entry.
    Dictionary settings = entry->values();
    // The key's presence is the mark; its value is simply its own name.
    if (silentLogin) {
        settings.insert_or_assign(HostSettingsKeys::silentLogin, HostSettingsKeys::silentLogin);
    } else {
        settings.erase(HostSettingsKeys::silentLogin);
    }
    ENGINE_LOG("connecting to host:%s silent:%s", entry->value(PreferenceKeys::networkAddresses).toString().c_str(),
               silentLogin ? "Yes" : "No");
    std::shared_ptr<ConnectionController> controller =
        ConnectionController::create(std::move(settings), entry, application_);
    // On failure the status is cleared again, so the entry can be tried later, and the cause text
    // takes its place.
    if (!controller) {
        entry->setValue(PreferenceKeys::connectionStatus, Value());
        entry->setValue(PreferenceKeys::connectionStatusText, cantResolveText);
        return;
    }
    // The thread holds the only reference from here on.
    ConnectionController::startConnectionThread(std::move(controller));
}

void ConnectionsController::connectionDidFail(const std::string& hostName, const std::string& reason) {
    // Queued even when called on the main thread, so the modal alert opens after the
    // notification's poster has returned. Host and reason are captured by value.
    QMetaObject::invokeMethod(
        this,
        [this, hostName, reason] {
            alerts_.runModal(QBXAlert{QString::fromStdString(ConnectionFailure::alertTitle(hostName)),
                                      QString::fromStdString(reason), {tr("OK")}});
        },
        Qt::QueuedConnection);
}

// ---- discovery --------------------------------------------------------------------------------

HostEntryHandle ConnectionsController::entryFor(const void* object) const {
    // A linear search by address over the current entries; a null sender or an entry no longer
    // listed gives null.
    if (object == nullptr) return nullptr;
    for (const HostEntryHandle& entry : interface_.hostArrayController().contentObjects()) {
        if (entry.get() == object) return entry;
    }
    return nullptr;
}

// The action lists and indexes are the user's to edit: an index outside its list means no action.
std::optional<std::string> ConnectionsController::connectionActionFor(const HostEntry& entry) const {
    // Three cases. An entry's own Bonjour index goes with the Bonjour list. A panelcast entry uses
    // the panelcast list and index. Every other entry uses the global Bonjour index.
    const std::string global = PreferenceKeys::globalListPrefix;
    platform::plist::Array actions;
    std::int64_t index = 0;
    if (entry.contains(PreferenceKeys::bonjourConnectionActionIndex)) {
        actions = preferences_.arrayForKey(global + PreferenceKeys::bonjourConnectionActions);
        index = entry.value(PreferenceKeys::bonjourConnectionActionIndex).toInteger();
    } else if (entry.value(PreferenceKeys::connectionType).toInteger() == panelcastConnectionType) {
        actions = preferences_.arrayForKey(global + PreferenceKeys::panelcastConnectionActions);
        index = preferences_.integerForKey(PreferenceKeys::panelcastConnectionActionIndex);
    } else {
        actions = preferences_.arrayForKey(global + PreferenceKeys::bonjourConnectionActions);
        index = preferences_.integerForKey(PreferenceKeys::bonjourConnectionActionIndex);
    }
    // For example, index 3 with three actions gives 3 >= 3, hence no action; negative indexes are
    // refused the same way.
    if (index < 0 || index >= static_cast<std::int64_t>(actions.size())) return std::nullopt;
    return actions[static_cast<std::size_t>(index)].toString();
}

void ConnectionsController::bonjourNotification(const HostEntryHandle& entry) {
    // Only the autoconnect action connects. A second detection while connecting is stopped by the
    // status test in connectToHostDictionary.
    if (!entry || connectionActionFor(*entry) != autoconnectAction) return;
    ENGINE_LOG("autoconnecting.");
    connectToHostDictionary(entry, true);
}

// ---- reverse connections: the listener ----------------------------------------------------------

std::uint16_t ConnectionsController::reversePortFor(std::int64_t preference) {
    // The cast keeps the low 16 bits, so 70000 becomes 4464 before the comparison with
    // lowestReversePort.
    const auto port = static_cast<std::uint16_t>(preference);
    return port < lowestReversePort ? defaultReversePort : port;
}

std::optional<std::uint16_t> ConnectionsController::listenerPort() const {
    // listenerPort_ keeps its last value after the listener closes; only a valid socket makes it
    // count.
    if (!serverSocket_.valid()) return std::nullopt;
    return listenerPort_;
}

void ConnectionsController::showStatus(const QString& text) { interface_.portmapperTextfield()->setText(text); }

void ConnectionsController::setupReverseConnection() {
    // With reverse connections off, the listener closes. With them on, a closed listener is opened
    // and an open one is left as it is. The port mapper is settled afterwards in both cases.
    if (!preferences_.boolForKey(PreferenceKeys::allowReverseConnection)) {
        closeListener();
        showStatus(notUsingReverseConnectionsText);
    } else if (!serverSocket_.valid()) {
        openListener();
    }
    setupPortmapper();
}

// The listener is watched without blocking the event loop; the sockets it accepts block, as the
// connection's transport expects.
void ConnectionsController::openListener() {
    // The port comes from the preference each time the listener opens.
    const std::uint16_t port = reversePortFor(preferences_.integerForKey(PreferenceKeys::reversePortNumber));
    OwnedSocket listener(openListener_(port));
    if (!listener.valid() || !setNonBlocking(listener.get())) {
        // errno here comes from whichever step failed: the opener or fcntl.
        showStatus(listenerFailureStatus(port, errno));
        return;
    }
    serverSocket_ = std::move(listener);
    listenerPort_ = port;
    // The notifier fires when the listening descriptor is readable, that is, when a connection
    // waits to be accepted.
    socketHandle_ = std::make_unique<QSocketNotifier>(serverSocket_.get(), QSocketNotifier::Read);
    // While a socket waits in the panel, the new notifier starts switched off; the panel's answer
    // switches it on.
    connect(socketHandle_.get(), &QSocketNotifier::activated, this, &ConnectionsController::connectionAcceptedInBackground);
    // Switched off and on while the panel waits: the next accept follows its answer.
    socketHandle_->setEnabled(!incomingConnectionHandle_.valid());
}

// The error picks the status format. Address in use and permission denied have their own texts;
// every other error appends the system's message for it.
QString ConnectionsController::listenerFailureStatus(std::uint16_t port, int error) {
    switch (error) {
    case EADDRINUSE:
        return QString(portInUseFormat).arg(port);
    case EACCES:
        return QString(portPermissionDeniedFormat).arg(port);
    default:
        return QString(portNotOpenedFormat)
            .arg(port)
            .arg(QString::fromStdString(std::generic_category().message(error)));
    }
}

void ConnectionsController::closeListener() {
    // The notifier goes before the socket, so it never watches a closed descriptor.
    socketHandle_.reset();
    serverSocket_ = OwnedSocket();
}

void ConnectionsController::acceptNextConnection() {
    if (socketHandle_) socketHandle_->setEnabled(true);
}

void ConnectionsController::connectionAcceptedInBackground() {
    // Nothing to do once the listener has closed.
    if (!socketHandle_) return;
    // SOCK_CLOEXEC keeps the descriptor out of programs this process starts. Without SOCK_NONBLOCK
    // the accepted socket is blocking, as the transport expects.
    OwnedSocket accepted(::accept4(serverSocket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!accepted.valid()) {
        // A retryable error leaves the notifier on for the next readiness.
        if (acceptMayBeRetried(errno)) return;
        ENGINE_LOG("%s", acceptFailedText);
        // The notifier stays off; acceptNextConnection or a reopened listener turns it back on.
        socketHandle_->setEnabled(false);
        return;
    }
    // One at a time: later servers wait in the listen queue until the panel is answered.
    socketHandle_->setEnabled(false);
    // Switched off a moment ago (the change is on its way here): the connection is dropped.
    if (!preferences_.boolForKey(PreferenceKeys::allowReverseConnection)) return;
    // Reached only while reverse connections are still allowed; otherwise the socket was dropped
    // above, and the listener closes once the preference change arrives.
    incomingConnectionHandle_ = std::move(accepted);
    showIncomingConnectionPanel();
}

// ---- reverse connections: the panel ----------------------------------------------------------------

void ConnectionsController::connectIncomingConnectionPanel() {
    IncomingConnectionPanel& panel = interface_.incomingConnectionWindow();
    connect(panel.acceptButton(), &QAbstractButton::clicked, this, &ConnectionsController::incomingConnectionAccept);
    // The panel's rejected signal also leads to deny; the handle check makes a second call do
    // nothing.
    connect(panel.denyButton(), &QAbstractButton::clicked, this, &ConnectionsController::incomingConnectionDeny);
    // The close button and Escape reject the dialog.
    connect(&panel, &QDialog::rejected, this, &ConnectionsController::incomingConnectionDeny);
}

void ConnectionsController::showIncomingConnectionPanel() {
    // The panel's list is rebuilt from the current entries each time it opens.
    QComboBox* hostList = interface_.incomingConnectionHostlist();
    hostList->clear();
    int chosen = 0;
    for (const HostEntryHandle& entry : interface_.hostArrayController().contentObjects()) {
        hostList->addItem(QString::fromStdString(entry->value(PreferenceKeys::hostName).toString()));
        // The last marked entry wins. If entries 1 and 3 are marked, index 3 is preselected; with
        // none marked, it is the first entry.
        if (entry->contains(PreferenceKeys::defaultReverseHost)) chosen = hostList->count() - 1;
    }
    hostList->setCurrentIndex(chosen);
    IncomingConnectionPanel& panel = interface_.incomingConnectionWindow();
    // Whoever reaches the port could otherwise get a stored host's settings unseen.
    const std::optional<std::string> peer = ConnectionEngineApplication::peerAddressOf(incomingConnectionHandle_.get());
    // An unknown peer shows as an empty name.
    panel.setPeerName(QString::fromStdString(peer.value_or("")));
    panel.show();
    panel.raise();
    panel.activateWindow();
}

// With the switch on, the entries named `title` become the default reverse host and every other
// entry stops being one; each change is stored with the list. The first entry of that name.
HostEntryHandle ConnectionsController::markDefaultReverseHost(const std::string& title, bool makeDefault) {
    // With the switch off nothing is written, and this is a lookup only. With it on, titles A, B,
    // A mark both A entries, clear B, and return the first A.
    HostEntryHandle chosen;
    const std::vector<HostEntryHandle> entries = interface_.hostArrayController().contentObjects();
    for (const HostEntryHandle& entry : entries) {
        const bool named = entry->value(PreferenceKeys::hostName).toString() == title;
        if (makeDefault && named) {
            entry->setValue(PreferenceKeys::defaultReverseHost, defaultReverseHostMark);
            ENGINE_LOG("Setting value: %s", describe(entry->values()).c_str());
        } else if (makeDefault) {
            entry->setValue(PreferenceKeys::defaultReverseHost, Value());
        }
        if (named && !chosen) chosen = entry;
    }
    return chosen;
}

void ConnectionsController::incomingConnectionAccept() {
    // Guards against a second answer for one socket.
    if (!incomingConnectionHandle_.valid()) return;
    interface_.incomingConnectionWindow().hide();
    OwnedSocket accepted = std::move(incomingConnectionHandle_);
    // Entries are matched by title, so with duplicate names the first one's settings are used.
    const std::string title = interface_.incomingConnectionHostlist()->currentText().toStdString();
    const HostEntryHandle chosen =
        markDefaultReverseHost(title, interface_.incomingConnectionDefaultSwitch()->isChecked());
    // Without a match, for instance when the list was empty, the socket is closed when accepted
    // goes out of scope.
    if (chosen) {
        // No list entry: a reverse connection shows no status, and a host may serve several.
        Dictionary settings = chosen->values();
        // Reverse connections always log in silently, and connectionException is dropped from the
        // copy.
        settings.insert_or_assign(HostSettingsKeys::silentLogin, HostSettingsKeys::silentLogin);
        settings.erase(HostSettingsKeys::connectionException);
        // From here on the controller owns the socket, whatever create() gives.
        settings.insert_or_assign(ConnectionController::fileHandleKey, accepted.release());
        // The descriptor now lives in the settings. No entry is passed, so no status is written to
        // the host list.
        if (std::shared_ptr<ConnectionController> controller =
                ConnectionController::create(std::move(settings), nullptr, application_))
            ConnectionController::startConnectionThread(std::move(controller));
    }
    // The next accept is switched on whether or not a controller was started.
    acceptNextConnection();
}

void ConnectionsController::incomingConnectionDeny() {
    if (!incomingConnectionHandle_.valid()) return;
    interface_.incomingConnectionWindow().hide();
    // Replacing the handle drops the waiting connection.
    incomingConnectionHandle_ = OwnedSocket();
    acceptNextConnection();
}

// ---- reverse connections: port mapping ------------------------------------------------------------

// The mapper hands its notifications to the main thread, where the status line is.
void ConnectionsController::observePortMapper() {
    // The mapper's notifications are run on the main thread, where the status line is changed.
    tcmPortmapper_.setMainThreadHandOver([](std::function<void()> work) { platform::runOnMain(std::move(work), false); });
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    // Each observer listens only to this mapper as sender.
    observers_.emplace_back(center, platform::portmap::PortMapper::didStartWorkNotification, &tcmPortmapper_,
                            [this](const platform::Notification&) { portMapperDidStartWork(); });
    observers_.emplace_back(center, platform::portmap::PortMapper::didFinishWorkNotification, &tcmPortmapper_,
                            [this](const platform::Notification&) { portMapperDidFinishWork(); });
}

void ConnectionsController::setupPortmapper() {
    const bool reverse = preferences_.boolForKey(PreferenceKeys::allowReverseConnection);
    // Needs both preferences and an open listener. It maps listenerPort_ to the same external TCP
    // port.
    if (reverse && preferences_.boolForKey(PreferenceKeys::allowReversePortMapping)) {
        // Without a listener, the mapper is left alone and the listener's failure text stays on
        // the status line.
        if (!serverSocket_.valid()) return;
        tcmPortmapper_.addPortMapping({.localPort = listenerPort_,
                                       .desiredExternalPort = listenerPort_,
                                       .transportProtocol = platform::portmap::TransportProtocol::tcp});
        tcmPortmapper_.start();
        showStatus(tryingPortMappingText);
        return;
    }
    // The status is changed only while a listener is open, so "not using reverse connections"
    // stays otherwise.
    tcmPortmapper_.stop();
    if (serverSocket_.valid()) showStatus(portMappingNotUsedText);
}

void ConnectionsController::portMapperDidStartWork() { showStatus(checkingPortStatusText); }

void ConnectionsController::portMapperDidFinishWork() {
    const std::vector<platform::portmap::PortMapping> mappings = tcmPortmapper_.portMappings();
    // Only the first mapping is checked; its status must be mapped to count as public.
    if (!mappings.empty() && mappings.front().mappingStatus == platform::portmap::PortMapping::Status::mapped) {
        showStatus(QString(publicMappingFormat)
                       .arg(QString::fromStdString(tcmPortmapper_.externalIPAddress()))
                       .arg(mappings.front().externalPort));
    } else {
        showStatus(noPublicMappingStatus(tcmPortmapper_.lastFailure()));
    }
}

QString ConnectionsController::noPublicMappingStatus(platform::portmap::MappingFailure failure) {
    using platform::portmap::MappingFailure;
    const QString line(noPublicMappingText);
    // Each known failure adds its reason after a space; none gives the plain line.
    switch (failure) {
    case MappingFailure::noGatewayAnswered:
        return line + ' ' + noRouterAnsweredText;
    case MappingFailure::noDefaultRoute:
        return line + ' ' + noDefaultRouteText;
    case MappingFailure::gatewayRefused:
        return line + ' ' + routerRefusedText;
    case MappingFailure::none:
        break;
    }
    return line;
}

}  // namespace teleskiff
