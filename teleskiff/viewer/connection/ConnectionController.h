#pragma once

#include "ConnectionEngineApplication.h"
#include "ConnectionWindowGeometry.h"
#include "HostEntry.h"
#include "ObserverRegistration.h"
#include "SkiffWindow.h"
#include "SkiffWindowDelegate.h"
#include "Value.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {
struct Notification;
}

namespace teleskiff {

class LiveResizeBounding;
class NetworkConnection;
class NullEventManager;
class SkiffOpenGLView;
class SkiffRenderer;
class SkiffScreen;

// One remote connection, end to end. The connection thread (startConnectionThread) connects the
// transport, runs the handshake and then the read loop, making up to three attempts: a login the
// server rejected is retried after 0.3 s with a fresh transport and framebuffer (never on an
// accepted reverse socket, which the first transport has closed). Meanwhile the controller
// mirrors the transport's status into the host list entry, makes the window, view and renderer
// when the framebuffer is first sized, picks the input manager once the server type is known,
// switches the window between its windowed and full-screen forms, bounds its size, and answers
// its focus changes and its closing.
//
// Threads: the connection thread holds the controller until it ends. Windows and everything
// shown are touched on the main thread only; handlers posted on the connection thread move
// there and wait, except the window's set-up and the input manager's choice, so that the first
// update is read and decoded while the window is made. The engine writes into its host
// settings under no lock, so those stay with the connection thread; main-thread code reads a
// copy made at the start. The clean-up (the destructor) always runs on the main thread:
// whoever drops the last reference on another thread hands it over and waits. The main thread
// never waits for a connection thread.
class ConnectionController final : public SkiffWindowDelegate {
public:
    static constexpr int maximumAttempts = 3;
    static constexpr std::chrono::microseconds retryPause{300000};
    // Before the renderer has read its context's limits.
    static constexpr ConnectionWindowGeometry::Size initialMaximumViewport{1024, 1024};

    // The host settings' keys the controller reads beside the engine's own.
    static constexpr const char* fileHandleKey = "QBXConnectionFileHandle";  // an accepted socket
    static constexpr const char* windowForm = "Window";
    static constexpr const char* fullscreenForm = "Fullscreen";
    static constexpr const char* invasiveKeyboard = "Invasive";
    static constexpr const char* hiddenCursorType = "None";
    static constexpr std::int64_t panelcastConnectionType = 2;
    static constexpr const char* closedText = "Closed.";
    // Over the last picture of a connection that ended without the user's asking.
    static constexpr const char* connectionLostText = "Connection lost.";
    // Posted on the main thread by the clean-up of a connection that failed before it showed a
    // window (not one the user or the program ended): the user info holds the host's name and
    // why it failed, as the host list entry shows it.
    static constexpr const char* QBXConnectionDidFailNotification = "QBXConnectionDidFailNotification";
    // Posted on the main thread at the end of every clean-up, once the connection has left
    // LiveConnectionControllers and its window has closed.
    static constexpr const char* QBXConnectionDidEndNotification = "QBXConnectionDidEndNotification";
    static constexpr const char* failedHostNameKey = "hostname";
    static constexpr const char* failureReasonKey = "reason";

    // A controller for `hostSettings` (a copy of a host list entry with the connection's own
    // keys), which writes its status into `hostListEntry` (none for a reverse connection). With
    // "QBXConnectionFileHandle" in the settings, the controller owns that socket from now on.
    // Null when the settings hold no "networkaddresses" or no transport can be made; the entry
    // then reads "Closed." as after any clean-up. Main thread.
    static std::shared_ptr<ConnectionController> create(platform::plist::Dictionary hostSettings,
                                                        HostEntryHandle hostListEntry, EngineApplication& application);
    // Runs startConnectionInNewThread on a detached thread that holds the only reference the
    // caller passes. False, after a log line, when no thread can be started.
    static bool startConnectionThread(std::shared_ptr<ConnectionController> controller);

    // The server's port: "portnumber", 5900 when absent, a value below 50 counted as a display
    // number from 5900.
    static std::int64_t portNumberFor(const platform::plist::Dictionary& settings);
    // The window's cursor mode: hidden over the view for the cursor type "None", hidden after a
    // pause for a Panelcast server ("connectiontype" 2), which wins.
    static SkiffWindow::CursorVisibility cursorModeFor(std::string_view cursorType,
                                                       const platform::plist::Value& connectionType);

    // The clean-up: disconnect, then let go of view, window, renderer, input manager, transport
    // and framebuffer, and mark the entry "Closed." or, after a failure, with its reason (and
    // announce the failure). Main thread.
    ~ConnectionController();
    ConnectionController(const ConnectionController&) = delete;
    ConnectionController& operator=(const ConnectionController&) = delete;

    // The connection thread's work: the attempts, then the read loop. Never throws.
    void startConnectionInNewThread();
    // A fresh framebuffer and transport, observed; false when no transport can be made.
    bool setupNetworkConnection();

    // Ends the connection from any thread, any number of times: the transport is disconnected
    // and no further attempt is made.
    void disconnect();

    // Main thread: the input manager for the host and server type, the window in a form
    // ("Window", "Fullscreen", or any other value, which is full screen that cannot toggle).
    void setupEventManager();
    void setupWindow(const std::string& form);

    // SkiffWindowDelegate.
    void setWindowSize(PresetSize size) override;
    void toggleWindowSize() override;
    void windowWillClose(SkiffWindow& window) override;
    void windowDidBecomeKey(SkiffWindow& window) override;
    void windowDidResignKey(SkiffWindow& window) override;

    // What the controller holds now. Main thread, except the two engine objects.
    const platform::plist::Dictionary& settings() const { return mainSettings_; }
    std::shared_ptr<NetworkConnection> networkConnection() const;
    std::shared_ptr<SkiffScreen> screen() const;
    SkiffWindow* window() const { return currentWindow_; }
    SkiffOpenGLView* view() const { return currentOpenGLView_.get(); }
    NullEventManager* eventManager() const { return currentEventManager_.get(); }
    const std::optional<std::string>& windowType() const { return currentWindowType_; }
    std::optional<std::string> hostType() const;

private:
    ConnectionController(platform::plist::Dictionary hostSettings, HostEntryHandle hostListEntry,
                         EngineApplication& application);
    static void cleanUpOnMainThread(ConnectionController* controller);

    void makeAttempts();
    bool loginWasRejected() const;
    // The reason the last attempt failed, or none: kept unless the connection was ended.
    void setFailure(std::optional<std::string> text);
    void announceFailure() const;
    std::unique_ptr<NetworkConnection> makeTransport();
    void observe(NetworkConnection& connection, SkiffScreen& screen);
    void connectionStatusDidChange(const platform::Notification& notification);
    static void mirrorStatus(const HostEntryHandle& entry, const platform::plist::Value& userInfo);
    void screenDidChange();
    void setCurrentHostType(std::string serverType);
    void showConnectionLost();

    std::string hostValue(std::string_view key) const;
    std::string hostName() const;
    ConnectionWindowGeometry::Size framebufferSize() const;
    ConnectionWindowGeometry::Size maximumViewportSize() const;
    SkiffWindow* makeWindow(const std::string& form, const QRect& contentRect);
    QRect presetWindowFrame(SkiffWindow& window, PresetSize size) const;
    void fitWindowToFramebuffer();
    bool makeViewAndRenderer(const QRect& contentRect);
    void postFocusChange(const char* notificationName);

    // The connection thread's settings, which the engine writes into; the main thread's copy.
    const std::shared_ptr<platform::plist::Dictionary> hostSettingsDictionary_;
    const platform::plist::Dictionary mainSettings_;
    const HostEntryHandle hostListEntry_;
    // Main thread: false once the clean-up has closed the entry.
    const std::shared_ptr<bool> statusMirroring_ = std::make_shared<bool>(true);
    // A reverse connection's socket until its transport owns it.
    std::optional<int> acceptedSocket_;
    const bool reverseConnection_;
    ConnectionEngineApplication application_;

    // Guards the engine objects, which a retry replaces on the connection thread, and ended_.
    mutable std::mutex engineObjectsLock_;
    std::shared_ptr<NetworkConnection> networkConnection_;
    std::shared_ptr<SkiffScreen> screenObject_;
    bool ended_ = false;
    std::condition_variable endedChanged_;
    std::optional<std::string> failureText_;
    std::atomic<std::thread::id> connectionThread_{};

    mutable std::mutex hostTypeLock_;
    std::optional<std::string> currentHostType_;

    // Main thread.
    std::optional<std::string> currentWindowType_;
    // The framebuffer's size when the window last took its size from it.
    ConnectionWindowGeometry::Size windowFramebufferSize_;
    QPointer<SkiffWindow> currentWindow_;
    QPointer<LiveResizeBounding> resizeBounding_;
    std::unique_ptr<SkiffOpenGLView> currentOpenGLView_;
    std::unique_ptr<SkiffRenderer> currentRenderer_;
    std::unique_ptr<NullEventManager> currentEventManager_;

    // Last, so that they go first. Replaced on the connection thread, cleared on the main thread
    // once it has ended.
    std::vector<platform::ObserverRegistration> observers_;
};

}  // namespace teleskiff
