#include "ConnectionController.h"

#include "ConnectionFailure.h"
#include "EngineLog.h"
#include "InputManagerChoice.h"
#include "LiveConnectionControllers.h"
#include "LiveResizeBounding.h"
#include "MacEventManager.h"
#include "MainThread.h"
#include "NSCursorHideAddition.h"
#include "NetworkConnection.h"
#include "NotificationCenter.h"
#include "NullEventManager.h"
#include "PCEventManager.h"
#include "PreferenceKeys.h"
#include "QBXAuthenticationException.h"
#include "SkiffOpenGLView.h"
#include "SkiffRenderer.h"
#include "SkiffScreen.h"
#include "UserDefaultsLoader.h"
#include "VNCProtocol.h"
#include "ViewerNotifications.h"
#include "WindowFrameAutosave.h"

#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include <system_error>


namespace teleskiff {

namespace {

using platform::plist::Dictionary;
using platform::plist::Value;
using Size = ConnectionWindowGeometry::Size;

constexpr std::int64_t defaultPortNumber = 5900;
constexpr std::int64_t displayNumbersBelow = 50;

std::vector<std::string> splitAddresses(const std::string& addresses) {
    std::vector<std::string> hosts;
    for (std::size_t start = 0; start <= addresses.size();) {
        const std::size_t end = std::min(addresses.find(',', start), addresses.size());
        hosts.push_back(addresses.substr(start, end - start));
        start = end + 1;
    }
    return hosts;
}

std::optional<int> acceptedSocketIn(const Dictionary& settings) {
    const auto found = settings.find(ConnectionController::fileHandleKey);
    if (found == settings.end() || found->second.asInteger() == nullptr) return std::nullopt;
    return static_cast<int>(*found->second.asInteger());
}

std::optional<std::string> peerOf(const std::optional<int>& acceptedSocket) {
    if (!acceptedSocket) return std::nullopt;
    return ConnectionEngineApplication::peerAddressOf(*acceptedSocket).value_or("");
}

}  // namespace

// ---- making and ending ------------------------------------------------------------------------

std::shared_ptr<ConnectionController> ConnectionController::create(Dictionary hostSettings,
                                                                   HostEntryHandle hostListEntry,
                                                                   EngineApplication& application) {
    std::shared_ptr<ConnectionController> controller(
        new ConnectionController(std::move(hostSettings), std::move(hostListEntry), application),
        &ConnectionController::cleanUpOnMainThread);
    // A controller that goes here cleans up like any other.
    if (!controller->mainSettings_.contains(HostSettingsKeys::networkAddresses)) return nullptr;
    if (!controller->setupNetworkConnection()) return nullptr;
    LiveConnectionControllers::add(controller);
    return controller;
}

ConnectionController::ConnectionController(Dictionary hostSettings, HostEntryHandle hostListEntry,
                                           EngineApplication& application)
    : hostSettingsDictionary_(std::make_shared<Dictionary>(hostSettings)),
      mainSettings_(std::move(hostSettings)),
      hostListEntry_(std::move(hostListEntry)),
      acceptedSocket_(acceptedSocketIn(mainSettings_)),
      reverseConnection_(acceptedSocket_.has_value()),
      application_(application, peerOf(acceptedSocket_)) {}

void ConnectionController::cleanUpOnMainThread(ConnectionController* controller) {
    platform::runOnMain([controller] { delete controller; }, true);
}

bool ConnectionController::startConnectionThread(std::shared_ptr<ConnectionController> controller) {
    try {
        // Detached: the thread ends by dropping its reference, and the clean-up that may start
        // then runs on the main thread, which must never wait for this thread.
        std::thread([controller]() mutable {
            controller->startConnectionInNewThread();
            controller.reset();
        }).detach();
        return true;
    } catch (const std::system_error& failure) {
        ENGINE_LOG_FOR(controller.get(), "Could not start the connection thread: %s", failure.what());
        return false;
    }
}

// The clean-up, in its order. The view goes after the renderer and the input manager, which
// draw into it and read its context; the transport and framebuffer after the input manager.
ConnectionController::~ConnectionController() {
    LiveConnectionControllers::remove(this);
    observers_.clear();
    if (const std::shared_ptr<NetworkConnection> connection = networkConnection()) connection->disconnect();
    if (currentOpenGLView_) currentOpenGLView_->setDelegate(nullptr);
    if (SkiffWindow* window = currentWindow_) {
        window->setDelegate(nullptr);
        window->setContentView(nullptr);
        window->close();
    }
    // The menu bar is never hidden on this desktop: nothing to show again.
    currentRenderer_.reset();
    if (currentEventManager_) currentEventManager_->setDelegate(nullptr);
    currentEventManager_.reset();
    currentOpenGLView_.reset();
    {
        const std::lock_guard<std::mutex> guard(engineObjectsLock_);
        networkConnection_.reset();
        screenObject_.reset();
    }
    // A socket that never got its transport is closed here, once.
    if (acceptedSocket_) ::close(*acceptedSocket_);
    *statusMirroring_ = false;
    if (hostListEntry_) {
        hostListEntry_->setValue(PreferenceKeys::connectionStatus, Value());
        hostListEntry_->setValue(PreferenceKeys::connectionStatusText, failureText_.value_or(closedText));
    }
    // A window that was open showed how far the connection went.
    if (failureText_ && !currentWindowType_) announceFailure();
    platform::NotificationCenter::defaultCenter().post(QBXConnectionDidEndNotification, this);
}

void ConnectionController::announceFailure() const {
    platform::NotificationCenter::defaultCenter().post(
        QBXConnectionDidFailNotification, this,
        Dictionary{{failedHostNameKey, hostName()}, {failureReasonKey, *failureText_}});
}

void ConnectionController::setFailure(std::optional<std::string> text) {
    const std::lock_guard<std::mutex> guard(engineObjectsLock_);
    failureText_ = ended_ ? std::nullopt : std::move(text);
}

void ConnectionController::disconnect() {
    std::shared_ptr<NetworkConnection> connection;
    {
        const std::lock_guard<std::mutex> guard(engineObjectsLock_);
        ended_ = true;
        failureText_.reset();
        connection = networkConnection_;
    }
    endedChanged_.notify_all();
    if (connection) connection->disconnect();
}

std::shared_ptr<NetworkConnection> ConnectionController::networkConnection() const {
    const std::lock_guard<std::mutex> guard(engineObjectsLock_);
    return networkConnection_;
}

std::shared_ptr<SkiffScreen> ConnectionController::screen() const {
    const std::lock_guard<std::mutex> guard(engineObjectsLock_);
    return screenObject_;
}

// ---- the connection thread --------------------------------------------------------------------

std::int64_t ConnectionController::portNumberFor(const Dictionary& settings) {
    const auto found = settings.find(HostSettingsKeys::portNumber);
    const std::int64_t port = found == settings.end() ? defaultPortNumber : found->second.toInteger();
    return port < displayNumbersBelow ? defaultPortNumber + port : port;
}

std::unique_ptr<NetworkConnection> ConnectionController::makeTransport() {
    if (acceptedSocket_) {
        const int socket = *std::exchange(acceptedSocket_, std::nullopt);
        return NetworkConnection::withAcceptedSocket(socket);
    }
    const auto addresses = mainSettings_.find(HostSettingsKeys::networkAddresses);
    if (addresses == mainSettings_.end()) return nullptr;
    return NetworkConnection::withHosts(splitAddresses(addresses->second.toString()), portNumberFor(mainSettings_));
}

bool ConnectionController::setupNetworkConnection() {
    observers_.clear();
    std::shared_ptr<NetworkConnection> previousConnection;
    std::shared_ptr<SkiffScreen> previousScreen;
    {
        const std::lock_guard<std::mutex> guard(engineObjectsLock_);
        previousConnection = std::move(networkConnection_);
        previousScreen = std::move(screenObject_);
    }
    previousConnection.reset();
    previousScreen.reset();

    auto screen = std::make_shared<SkiffScreen>();
    std::shared_ptr<NetworkConnection> connection = makeTransport();
    if (!connection) return false;
    observe(*connection, *screen);
    const std::lock_guard<std::mutex> guard(engineObjectsLock_);
    networkConnection_ = std::move(connection);
    screenObject_ = std::move(screen);
    return true;
}

void ConnectionController::observe(NetworkConnection& connection, SkiffScreen& screen) {
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    observers_.emplace_back(center, QBXConnectionNotificationStatusDidChange, &connection,
                            [this](const platform::Notification& note) { connectionStatusDidChange(note); });
    // Not waited for: the read loop decodes the first update while the main thread makes the
    // window. Work posted from this thread runs before the clean-up, which it posts later.
    observers_.emplace_back(center, QBXScreenDidChangeNotification, &screen, [this](const platform::Notification&) {
        platform::runOnMain([this] { screenDidChange(); }, false);
    });
}

void ConnectionController::startConnectionInNewThread() {
    connectionThread_ = std::this_thread::get_id();
    try {
        makeAttempts();
    } catch (const std::exception& failure) {
        ENGINE_LOG("Caught %s", failure.what());
    } catch (...) {
        ENGINE_LOG("Caught an unknown failure");
    }
}

void ConnectionController::makeAttempts() {
    bool retry = false;
    for (int attempt = 1; attempt <= maximumAttempts; ++attempt) {
        if (retry) {
            std::this_thread::sleep_for(retryPause);
            if (!setupNetworkConnection()) return;
        }
        const std::shared_ptr<NetworkConnection> connection = networkConnection();
        const std::shared_ptr<SkiffScreen> framebuffer = screen();
        connection->setCredentialsProvider(&application_);
        if (!connection->connectWithSettings(*hostSettingsDictionary_)) {
            setFailure(ConnectionFailure::ofConnect(connection->failureReason(), connection->hostNames()));
            return;
        }
        {
            // Ended while it connected: disconnect() may have found the transport unconnected.
            const std::lock_guard<std::mutex> guard(engineObjectsLock_);
            if (ended_) {
                connection->disconnect();
                return;
            }
        }
        std::unique_ptr<VNCProtocol> protocol =
            VNCProtocol::create(framebuffer, connection, hostSettingsDictionary_, application_);
        if (!protocol) {
            // The next attempt follows at once, on the same transport.
            ENGINE_LOG("Could not initialize VNC protocol");
            retry = false;
            continue;
        }
        if (protocol->setupProtocol()) {
            setFailure(std::nullopt);
            setCurrentHostType(protocol->serverType());
            platform::runOnMain(
                [this] {
                    if (currentOpenGLView_ && !currentEventManager_) setupEventManager();
                },
                false);
            protocol->readFromSocketInBackground();
            protocol.reset();
            showConnectionLost();
            return;
        }
        if (const auto& failure = protocol->handshakeFailure()) setFailure(ConnectionFailure::ofHandshake(*failure));
        protocol.reset();
        // An accepted socket is closed with its first transport: it is never tried again.
        retry = loginWasRejected() && attempt < maximumAttempts && !reverseConnection_;
        if (!retry) return;
    }
}

// The server closed the connection, stopped sending or vanished: rather than close the window
// over a picture that merely stopped changing, it says so for as long as an overlay message
// shows, unless the user closes the window or quits first. The clean-up then follows as after
// any end.
void ConnectionController::showConnectionLost() {
    {
        const std::lock_guard<std::mutex> guard(engineObjectsLock_);
        if (ended_) return;
    }
    bool shown = false;
    platform::runOnMain(
        [this, &shown] {
            if (!currentOpenGLView_ || !currentWindow_) return;
            platform::NotificationCenter::defaultCenter().post(
                QBXContextShowOverlayStringNotification, &currentOpenGLView_->openGLContext(),
                Dictionary{{QBXContextDidResizeNotificationString, Value(connectionLostText)}});
            shown = true;
        },
        true);
    if (!shown) return;
    std::unique_lock<std::mutex> guard(engineObjectsLock_);
    endedChanged_.wait_for(guard, std::chrono::milliseconds(SkiffRenderer::overlayMilliseconds),
                           [this] { return ended_; });
}

bool ConnectionController::loginWasRejected() const {
    const auto found = hostSettingsDictionary_->find(HostSettingsKeys::connectionException);
    return found != hostSettingsDictionary_->end() && found->second.toString() == QBXAuthenticationException::kindName;
}

void ConnectionController::setCurrentHostType(std::string serverType) {
    const std::lock_guard<std::mutex> guard(hostTypeLock_);
    currentHostType_ = std::move(serverType);
}

std::optional<std::string> ConnectionController::hostType() const {
    const std::lock_guard<std::mutex> guard(hostTypeLock_);
    return currentHostType_;
}

// ---- status -----------------------------------------------------------------------------------

// The connection thread waits while the main thread stores its status. Other threads that post
// for the transport (an SSH tunnel's, when its program ends) hand the status over without
// waiting: the clean-up may be removing this observer on the main thread right then, which waits
// for them.
// A status handed over without waiting may reach the main thread after the clean-up has marked
// the entry "Closed.": it is dropped then, so the entry never shows a connection that has gone.
void ConnectionController::connectionStatusDidChange(const platform::Notification& notification) {
    if (!hostListEntry_) return;
    const HostEntryHandle entry = hostListEntry_;
    const std::shared_ptr<const bool> mirroring = statusMirroring_;
    const Value userInfo = notification.userInfo;
    const bool connectionThread = std::this_thread::get_id() == connectionThread_.load();
    platform::runOnMain(
        [entry, mirroring, userInfo] {
            if (*mirroring) mirrorStatus(entry, userInfo);
        },
        connectionThread);
}

void ConnectionController::mirrorStatus(const HostEntryHandle& entry, const Value& userInfo) {
    const Value* number = userInfo.find(QBXConnectionNotificationStatusNumber);
    const std::int64_t status = number != nullptr ? number->toInteger() : 0;
    // Only the states of a connection under way are kept; an ended or closed one leaves no number.
    const auto is = [status](ConnectionStatus state) { return status == static_cast<std::int64_t>(state); };
    const bool kept = is(ConnectionStatus::connecting) || is(ConnectionStatus::trying) || is(ConnectionStatus::connected);
    entry->setValue(PreferenceKeys::connectionStatus, kept ? *number : Value());
    const Value* text = userInfo.find(QBXConnectionNotificationStatusString);
    entry->setValue(PreferenceKeys::connectionStatusText, text != nullptr ? *text : Value());
}

// ---- windows ----------------------------------------------------------------------------------

std::string ConnectionController::hostValue(std::string_view key) const {
    return UserDefaultsLoader::defaultValueFromDictionary(mainSettings_, key).toString();
}

std::string ConnectionController::hostName() const {
    const auto found = mainSettings_.find(HostSettingsKeys::hostName);
    return found == mainSettings_.end() ? std::string() : found->second.toString();
}

SkiffWindow::CursorVisibility ConnectionController::cursorModeFor(std::string_view cursorType,
                                                                  const Value& connectionType) {
    const std::int64_t* type = connectionType.asInteger();
    if (type != nullptr && *type == panelcastConnectionType) return SkiffWindow::CursorVisibility::hiddenAfterPause;
    if (cursorType == hiddenCursorType) return SkiffWindow::CursorVisibility::hiddenOverView;
    return SkiffWindow::CursorVisibility::normal;
}

Size ConnectionController::framebufferSize() const {
    const std::shared_ptr<SkiffScreen> framebuffer = screen();
    if (!framebuffer) return {0, 0};
    const SkiffScreen::Size size = framebuffer->size();
    return {size.width, size.height};
}

Size ConnectionController::maximumViewportSize() const {
    if (!currentRenderer_) return initialMaximumViewport;
    const QSizeF size = currentRenderer_->maximumViewportSize();
    return {static_cast<float>(size.width()), static_cast<float>(size.height())};
}

// A server that changes its size mid-session gets the window fitted to the new size as at
// connect (1:1 where the screen allows it); the full-screen form keeps its size and lets the
// renderer fit the picture. A change of pixel format alone leaves the user's window alone.
void ConnectionController::screenDidChange() {
    if (!currentWindowType_) {
        setupWindow(hostValue(PreferenceKeys::windowSizeTypes));
        return;
    }
    const Size size = framebufferSize();
    if (size == windowFramebufferSize_) return;
    windowFramebufferSize_ = size;
    if (currentWindowType_ == windowForm) fitWindowToFramebuffer();
}

void ConnectionController::setupEventManager() {
    const InputManagerChoice choice = InputManagerChoice::forHost(
        hostValue(PreferenceKeys::keyboardInput), hostValue(PreferenceKeys::hostTypes), hostType().value_or(""));
    switch (choice.kind) {
    case InputManagerChoice::Kind::viewOnly:
        currentEventManager_ = std::make_unique<NullEventManager>();
        break;
    case InputManagerChoice::Kind::mac:
        currentEventManager_ = std::make_unique<MacEventManager>(
            screen(), *networkConnection(), currentOpenGLView_->openGLContext(), choice.mouseType);
        break;
    case InputManagerChoice::Kind::pc:
        currentEventManager_ = std::make_unique<PCEventManager>(
            screen(), *networkConnection(), currentOpenGLView_->openGLContext(), choice.mouseType);
        break;
    }
    // An invasive window keeps no shortcut of its own: Super goes to the server at once.
    if (auto* keyboard = dynamic_cast<KeyboardEventManager*>(currentEventManager_.get()))
        keyboard->setHoldsBackCommand(hostValue(PreferenceKeys::keyboardInput) != invasiveKeyboard);
    currentEventManager_->setDelegate(this);
    currentOpenGLView_->setDelegate(currentEventManager_.get());
}

void ConnectionController::setupWindow(const std::string& form) {
    const bool firstWindow = !currentOpenGLView_;
    const auto connectionType = mainSettings_.find(PreferenceKeys::connectionType);
    const SkiffWindow::CursorVisibility cursorMode =
        cursorModeFor(hostValue(PreferenceKeys::cursorTypes),
                      connectionType == mainSettings_.end() ? Value() : connectionType->second);
    const bool invasive = hostValue(PreferenceKeys::keyboardInput) == invasiveKeyboard;
    NSCursorHideAddition::unhideForSure();

    const QRect screenFrame = QGuiApplication::primaryScreen()->geometry();
    const QRect contentRect = form == windowForm
                                  ? ConnectionWindowGeometry::windowedContentRect(screenFrame, framebufferSize())
                                  : screenFrame;
    SkiffWindow* window = makeWindow(form, contentRect);
    if (firstWindow) {
        if (!makeViewAndRenderer(contentRect)) {
            window->close();
            disconnect();
            return;
        }
        if (hostType() && !currentEventManager_) setupEventManager();
    }
    window->setCursorVisibilty(cursorMode);
    window->setInvasive(invasive);
    if (SkiffWindow* previous = currentWindow_) {
        previous->setDelegate(nullptr);
        previous->close();
    }
    window->setContentView(currentOpenGLView_.get());
    window->setDelegate(this);
    window->setWindowTitle(QString::fromStdString(hostName()));
    if (form != fullscreenForm &&
        !WindowFrameAutosave::setFrameAutosaveName(*window, hostName(), UserDefaultsLoader::preferences())) {
        if (firstWindow) {
            ENGINE_LOG("window2 not setFrameAutosavename");
        } else {
            ENGINE_LOG("window not setFrameAutosavename");
        }
    }
    currentWindow_ = window;
    windowFramebufferSize_ = framebufferSize();
    resizeBounding_ = nullptr;
    if (!window->isFullScreenWindow()) {
        resizeBounding_ = new LiveResizeBounding(
            *window, [this] { return maximumViewportSize(); }, [this] { return framebufferSize(); });
    }
    window->show();
    window->raise();
    window->activateWindow();
    currentWindowType_ = form;
}

SkiffWindow* ConnectionController::makeWindow(const std::string& form, const QRect& contentRect) {
    if (form == windowForm) {
        auto* window = new SkiffWindow(SkiffWindow::Form::windowed, contentRect, UserDefaultsLoader::preferences());
        // Restores the frame kept for the host, unless another window holds the name.
        WindowFrameAutosave::setFrameAutosaveName(*window, hostName(), UserDefaultsLoader::preferences());
        window->setFullScreenWindow(false);
        return window;
    }
    // The "Window" menu lists every connection window, in either form.
    auto* window = new SkiffWindow(SkiffWindow::Form::fullScreen, contentRect, UserDefaultsLoader::preferences());
    window->setFullScreenWindow(true);
    return window;
}

// The view's surface asks for no more than double buffering, which any OpenGL driver offers.
bool ConnectionController::makeViewAndRenderer(const QRect& contentRect) {
    currentOpenGLView_ = SkiffOpenGLView::create(QRect(QPoint(0, 0), contentRect.size()));
    if (!currentOpenGLView_) return false;
    currentRenderer_ = std::make_unique<SkiffRenderer>(screen(), *currentOpenGLView_);
    return true;
}

void ConnectionController::toggleWindowSize() {
    if (currentWindowType_ == windowForm) {
        setupWindow(fullscreenForm);
    } else if (currentWindowType_ == fullscreenForm) {
        setupWindow(windowForm);
    }
}

void ConnectionController::setWindowSize(PresetSize size) {
    SkiffWindow* window = currentWindow_;
    if (window == nullptr) return;
    const QRect frame = presetWindowFrame(*window, size);
    if (resizeBounding_) resizeBounding_->expectSize(frame.size());
    window->setGeometry(frame);
}

// The window grows from where it is; it moves only as far as it must to stay on the screen.
void ConnectionController::fitWindowToFramebuffer() {
    SkiffWindow* window = currentWindow_;
    if (window == nullptr) return;
    const QRect frame = presetWindowFrame(*window, PresetSize::actual);
    if (resizeBounding_) resizeBounding_->expectSize(frame.size());
    window->setGeometry(frame);
}

QRect ConnectionController::presetWindowFrame(SkiffWindow& window, PresetSize size) const {
    const Size decorations = LiveResizeBounding::decorations(window);
    const QRect visible = window.screen()->availableGeometry();
    const Size content = ConnectionWindowGeometry::presetContentSize(
        framebufferSize(), size, static_cast<float>(visible.height()) - decorations.height, maximumViewportSize());
    // Growing from its top-left corner, the window may reach past the screen's edges.
    return ConnectionWindowGeometry::movedInto(ConnectionWindowGeometry::presetFrame(window.geometry(), content, decorations),
                                               visible);
}

void ConnectionController::windowWillClose(SkiffWindow& window) {
    window.setDelegate(nullptr);
    currentWindow_ = nullptr;
    NSCursorHideAddition::unhideForSure();
    disconnect();
}

// The window's level and the menu bar have no counterpart on this desktop; a full-screen window
// that gets the keyboard comes to the front.
void ConnectionController::windowDidBecomeKey(SkiffWindow& window) {
    if (currentEventManager_) currentEventManager_->resetState();
    if (window.isFullScreenWindow()) window.raise();
    postFocusChange(QBXContextDidBecomeKeyNotification);
}

void ConnectionController::windowDidResignKey(SkiffWindow& window) {
    if (currentEventManager_) currentEventManager_->saveState();
    if (window.isFullScreenWindow()) NSCursorHideAddition::unhideForSure();
    postFocusChange(QBXContextDidResignKeyNotification);
}

void ConnectionController::postFocusChange(const char* notificationName) {
    if (!currentOpenGLView_) return;
    platform::NotificationCenter::defaultCenter().post(notificationName, &currentOpenGLView_->openGLContext());
}

}  // namespace teleskiff
