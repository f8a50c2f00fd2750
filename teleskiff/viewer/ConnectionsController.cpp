/*
 * Runs the viewer's application-level duties on the main thread. At launch it checks for a crash
 * report, creates the discovery detector, follows preferences and starts or stops discovery. It
 * queues the host list window to the front when the application is active with no active window.
 * It turns the connect command or a discovery autoconnect into a ConnectionController on its own
 * thread, marking the host entry so it is not connected twice. At quit it closes pending questions
 * and disconnects everything, then waits a bounded time for the connections to go.
 */
#include "ConnectionsController.h"

#include "Beeper.h"
#include "ConnectionController.h"
#include "Defaults.h"
#include "EngineLog.h"
#include "HostListWindow.h"
#include "HostSettingsKeys.h"
#include "LiveConnectionControllers.h"
#include "MainInterface.h"
#include "NotificationCenter.h"
#include "PreferenceKeys.h"
#include "QBXCrashReporter.h"
#include "QBXDragArrayController.h"
#include "QBXPanelWindow.h"
#include "SSHSubTask.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindow.h"
#include "SkiffWindowList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWindow>

namespace teleskiff {

namespace {

using platform::plist::Dictionary;
using platform::plist::Value;

// Stored in a host entry's connection status while a connection starts; any status at all blocks a
// second connect.
constexpr std::int64_t connectingStatus = -2;
// The connection type whose default action comes from the panelcast lists rather than the
// discovery lists.
constexpr std::int64_t panelcastConnectionType = 2;

}  // namespace

ConnectionsController::ConnectionsController(MainInterface& interface, platform::Defaults& preferences,
                                             EngineApplication& application, Beeper& beeper,
                                             QBXAlertPresenter& alerts, platform::bonjour::DiscoveryBackend& discovery)
    : interface_(interface),
      preferences_(preferences),
      application_(application),
      beeper_(beeper),
      alerts_(alerts),
      discovery_(discovery) {
    // The Option key of the connect command is read when the command is given: a click, a
    // double click or Return.
    connect(interface_.connectButton(), &QAbstractButton::clicked, this,
            [this] { connectClicked(QGuiApplication::queryKeyboardModifiers()); });
    // Only activation starts the visibility check; other state changes are ignored.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) applicationDidBecomeActive(qApp);
    });
    // A window that loses the keyboard: the focus moved to another window of ours, or to none.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // Passing null means the sender can never be the host list window, so only the
        // active-window test applies.
        if (focused == nullptr) applicationDidBecomeActive(nullptr);
    });
    observers_.emplace_back(platform::NotificationCenter::defaultCenter(),
                            QBXBonjourDetectedAvailableServerNotification, nullptr,
                            [this](const platform::Notification& notification) {
                                // The sender is kept only as an address; it is resolved again on
                                // this object's thread.
                                const void* object = notification.sender;
                                // Queued onto this object's thread, since the notification may
                                // arrive elsewhere; the entry is looked up then, so one removed
                                // meanwhile is skipped.
                                QMetaObject::invokeMethod(this, [this, object] {
                                    if (const HostEntryHandle entry = entryFor(object)) bonjourNotification(entry);
                                });
                            });
    // Registered in the constructor but inert until launch, because setupBonjour returns while no
    // detector exists.
    setPreferenceHandler(PreferenceKeys::bonjourDisabled, [this] { setupBonjour(); });
}

ConnectionsController::~ConnectionsController() = default;

// ---- launch and quit --------------------------------------------------------------------------

void ConnectionsController::applicationDidFinishLaunching() {
    QBXCrashReporter::testForCrash(alerts_);
    // Created before observePreferences and setupBonjour, which both depend on the detector
    // existing.
    bonjourDetector_ = std::make_unique<BonjourDetection>(interface_.hostArrayController(), discovery_);
    observePreferences();
    setupBonjour();
}

bool ConnectionsController::applicationWillTerminate() {
    preferences_.synchronize();
    if (bonjourDetector_) bonjourDetector_->stop();
    closeOpenQuestions();
    // Posted before disconnecting, so SSH tunnels learn the program is ending.
    platform::NotificationCenter::defaultCenter().post(QBXApplicationWillTerminateNotification, qApp);
    LiveConnectionControllers::disconnectAll();
    const auto deadline = std::chrono::steady_clock::now() + quitPatience;
    while (LiveConnectionControllers::count() > 0 && std::chrono::steady_clock::now() < deadline) {
        // Events keep being processed so connection clean-ups delivered to this thread can run;
        // each pass waits at most 10 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The short sleep keeps the loop from spinning when no event is pending.
        QThread::msleep(1);
    }
    return LiveConnectionControllers::count() == 0;
}

// A connection thread waiting for the user's answer would keep its connection open: closing a
// credentials panel answers it with nothing, closing the "ssh alert" box with No.
void ConnectionsController::closeOpenQuestions() {
    // Hidden windows are skipped; a visible window may be a credentials panel or a message box,
    // and either is answered.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        if (auto* panel = qobject_cast<QBXPanelWindow*>(window)) panel->close();
        if (auto* box = qobject_cast<QMessageBox*>(window)) box->done(QMessageBox::No);
    }
}

// ---- preferences ------------------------------------------------------------------------------

void ConnectionsController::observeValueForKeyPath(const std::string& key) {
    // The store is synchronized before the handler runs, so the handler reads the changed value.
    preferences_.synchronize();
    const auto handler = preferenceHandlers_.find(key);
    if (handler != preferenceHandlers_.end()) handler->second();
}

void ConnectionsController::setPreferenceHandler(const std::string& key, std::function<void()> handler) {
    // A later handler for the same key replaces the earlier one.
    preferenceHandlers_[key] = std::move(handler);
}

void ConnectionsController::observePreferences() {
    // Keys are string literals, so capturing the pointer in the lambda stays valid for the
    // program's life.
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
    // The host list window itself losing focus must not bring it forward again.
    if (sender == &interface_.serverListWindow()) return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive || QApplication::activeWindow() != nullptr) return;
    // Posted when idle, once however often it is asked for meanwhile.
    if (visibilityCheckQueued_) return;
    // Further requests before the posted check runs are dropped; the flag is cleared as the check
    // starts.
    visibilityCheckQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        visibilityCheckQueued_ = false;
        checkServerWindowVisibility();
    });
}

void ConnectionsController::checkServerWindowVisibility() {
    // Re-checked when the check runs, since the state may have changed since it was queued.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow() == nullptr) {
        // While any viewer window exists, the host list is not forced forward.
        if (!SkiffWindowList::shared().windows().empty()) return;
        HostListWindow& hostList = interface_.serverListWindow();
        hostList.show();
        hostList.raise();
        hostList.activateWindow();
    }
    // Gives keyboard focus to the active viewer window's content view.
    if (auto* window = qobject_cast<SkiffWindow*>(QApplication::activeWindow())) {
        if (SkiffOpenGLView* view = window->contentView()) view->setFocus();
    }
}

// ---- connecting -------------------------------------------------------------------------------

void ConnectionsController::connectClicked(Qt::KeyboardModifiers held) {
    preferences_.synchronize();
    const std::vector<HostEntryHandle> selected = interface_.hostArrayController().selectedObjects();
    // Zero or several selected hosts only beep.
    if (selected.size() != 1) {
        beeper_.beep();
        return;
    }
    const HostEntryHandle& entry = selected.front();
    ENGINE_LOG("will connect to:%s %s", entry->value(PreferenceKeys::hostName).toString().c_str(),
               entry->value(PreferenceKeys::networkAddresses).toString().c_str());
    // Holding Alt turns silent login off, which asks for credentials.
    connectToHostDictionary(entry, !held.testFlag(Qt::AltModifier));
}

void ConnectionsController::connectToHostDictionary(const HostEntryHandle& entry, bool silentLogin) {
    // Any status present, connecting or connected, means the entry is already in use.
    if (entry->contains(PreferenceKeys::connectionStatus)) return;
    entry->setValue(PreferenceKeys::connectionStatus, connectingStatus);
    // A copy of the entry's values; the silent-login flag is set only on this copy, not on the
    // entry.
    Dictionary settings = entry->values();
    if (silentLogin) {
        // Only the key's presence is used; its value is the key's own name.
        settings.insert_or_assign(HostSettingsKeys::silentLogin, HostSettingsKeys::silentLogin);
    } else {
        settings.erase(HostSettingsKeys::silentLogin);
    }
    ENGINE_LOG("connecting to host:%s silent:%s", entry->value(PreferenceKeys::networkAddresses).toString().c_str(),
               silentLogin ? "Yes" : "No");
    std::shared_ptr<ConnectionController> controller =
        ConnectionController::create(std::move(settings), entry, application_);
    // When no controller is created, the status is cleared so a later attempt can run, and the
    // reason is shown.
    if (!controller) {
        entry->setValue(PreferenceKeys::connectionStatus, Value());
        entry->setValue(PreferenceKeys::connectionStatusText, cantResolveText);
        return;
    }
    // The thread holds the only reference from here on.
    ConnectionController::startConnectionThread(std::move(controller));
}

// ---- discovery --------------------------------------------------------------------------------

HostEntryHandle ConnectionsController::entryFor(const void* object) const {
    if (object == nullptr) return nullptr;
    // Matches by address against the live host list, so an entry that is no longer listed yields
    // null.
    for (const HostEntryHandle& entry : interface_.hostArrayController().contentObjects()) {
        if (entry.get() == object) return entry;
    }
    return nullptr;
}

// The action lists and indexes are the user's to edit: an index outside its list means no action.
std::optional<std::string> ConnectionsController::connectionActionFor(const HostEntry& entry) const {
    const std::string global = PreferenceKeys::globalListPrefix;
    platform::plist::Array actions;
    std::int64_t index = 0;
    // An entry with its own index uses it against the global discovery list. Panelcast entries use
    // the panelcast list and index, and any other entry the discovery defaults.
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
    // For example, index 3 in a three-item list gives no action, and so does a negative index.
    if (index < 0 || index >= static_cast<std::int64_t>(actions.size())) return std::nullopt;
    return actions[static_cast<std::size_t>(index)].toString();
}

void ConnectionsController::bonjourNotification(const HostEntryHandle& entry) {
    // No action (nullopt) or any other action leaves the host unconnected.
    if (!entry || connectionActionFor(*entry) != autoconnectAction) return;
    ENGINE_LOG("autoconnecting.");
    // Autoconnect always logs in silently.
    connectToHostDictionary(entry, true);
}

}  // namespace teleskiff
