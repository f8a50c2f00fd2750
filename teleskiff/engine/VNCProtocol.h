#pragma once

#include "ClientRecord.h"
#include "ConditionLock.h"
#include "ObserverRegistration.h"
#include "ProtocolRecord.h"
#include "Value.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace teleskiff {

class EngineApplication;
class EngineException;
class MTQueue;
class NetworkConnection;
class SkiffScreen;
struct skiffscreen;

// The RFB protocol engine of one connection attempt. On the connection thread the caller
// creates it with the attempt's framebuffer, connected transport and host settings, runs
// setupProtocol (the handshake), asks serverType, and then runs the read loop until the
// connection ends. The handshake's last step starts the update thread, which from then on
// sends every message queued on the transport's write queue as it arrives, and asks the server
// for updates of the whole framebuffer. On a connection without TLS it lets the write queue send
// a message on the pushing thread while nobody writes and nothing is queued; every writer holds
// the queue's writer's turn.
class VNCProtocol {
public:
    // Security types the handshake knows.
    static constexpr std::int32_t securityTypeConnectionFailed = 0;
    static constexpr std::int32_t securityTypeNone = 1;
    static constexpr std::int32_t securityTypeVNCAuthentication = 2;
    static constexpr std::int32_t securityTypeAppleDiffieHellman = 30;
    static constexpr std::int32_t securityTypeAppleDiffieHellman32 = 32;
    static constexpr std::int32_t securityTypeMSLogon = -6;              // the byte 250 in RFB 3.8
    static constexpr std::int32_t securityTypeLeopardMarker = 35;        // marks a server, adds no type
    static constexpr std::int32_t securityTypeNoneOffered = 0x534B4950;  // "SKIP": a 3.8 server offered none

    // The update thread's step, about 1/60.9 s, and the step for a Panelcast server, which
    // thereby gets no request after the handshake's first one.
    static constexpr std::chrono::duration<double> updateStep{0.016420361254375893};
    static constexpr std::chrono::duration<double> panelcastUpdateStep{86400.0};
    // Where a step of the given length that starts now ends.
    using StepDeadline = std::function<std::chrono::steady_clock::time_point(std::chrono::duration<double> step)>;

    // Null, after a log line, when an inflate stream cannot be set up. The application must
    // outlive the engine.
    static std::unique_ptr<VNCProtocol> create(std::shared_ptr<SkiffScreen> screen,
                                               std::shared_ptr<NetworkConnection> connection,
                                               std::shared_ptr<platform::plist::Dictionary> settings,
                                               EngineApplication& application);

    // An update thread still running at this point (the read loop did not wait for it) is
    // ended by disconnecting the transport, and joined.
    ~VNCProtocol();
    VNCProtocol(const VNCProtocol&) = delete;
    VNCProtocol& operator=(const VNCProtocol&) = delete;

    // The handshake, on the connection thread: true once the update thread runs. False after any
    // failure, with the transport disconnected, "QBXSilentLogin" removed from the host settings
    // and "QBXConnectionException" set to "QBXAuthenticationException" when the server refused
    // the login (removed after any other failure). No exception leaves it.
    bool setupProtocol();

    // The reason of the failure that the user's cancelling the credentials request makes.
    static constexpr const char* userCancelledReason = "VNCClient start: User cancled login";
    // The reason of the failure when a 3.3 server refuses the connection instead of naming a
    // security type (an address it has blocked, a server that takes no more viewers).
    static constexpr const char* serverDeniedReason = "VNCClient start: 3.3Server denied connection.";

    // How a failed handshake ended: the exception's kind and reason, and the reason the server
    // gave when it refused the connection (3.3) or the security exchange (3.8), empty when it
    // gave none. Nothing after a handshake that succeeded or has not run.
    struct HandshakeFailure {
        std::string kind;
        std::string reason;
        std::string serverReason;
    };
    const std::optional<HandshakeFailure>& handshakeFailure() const { return handshakeFailure_; }

    // "Generic", "Mac (Tiger)" or "Mac (Leopard)", as the handshake recognised the server.
    const std::string& serverType() const { return serverType_; }

    // Reads the server's SecurityResult: returns when it is 0, raises QBXAuthenticationException
    // when it is not (after reading and logging a 3.8 server's reason), and
    // QBXConnectionException when none comes.
    void readSecurityResult();

    // Derives the shader code and the Tight and ZRLE pixel sizes from protocol.pixelformat,
    // estimating a depth of 0 from the channels. Raises QBXConnectionException for a depth the
    // decoders cannot handle.
    void updateProtocolPixelformat();

    // The read loop, on the connection thread after a successful handshake: decodes the server's
    // messages into the framebuffer until the connection ends, then waits for the update thread.
    // Defined with the server messages' decoding.
    void readFromSocketInBackground();

    // The read loop calls this for every server message it has read whole: the update thread then
    // asks for an update at the end of its current step.
    void noteServerData() { clienthassenddata_.store(1); }
    // The read loop calls this instead when the message was an update that changed the
    // framebuffer: the server has answered, and the update thread asks for the next update at
    // once, so a change the server makes meanwhile goes out at the server's next chance.
    void noteScreenUpdated();

    // Returns once no update thread runs (at once when none was started).
    void waitForUpdateThreadEnd();

    // Replaces how the update thread ends its steps; only before setupProtocol. Tests pace the
    // steps with it.
    void setStepDeadline(StepDeadline stepDeadline) { stepDeadline_ = std::move(stepDeadline); }

    // How long the server may leave a message unfinished: a read loop that has received part of a
    // message and then nothing for this long ends the connection. Between messages the server may
    // stay silent as long as it likes (a still screen sends nothing).
    static constexpr std::chrono::milliseconds defaultServerSilenceLimit{std::chrono::seconds(30)};
    void setServerSilenceLimit(std::chrono::milliseconds limit) { serverSilenceLimit_ = limit; }
    std::chrono::milliseconds serverSilenceLimit() const { return serverSilenceLimit_; }

    // State the read loop and the renderer's set-up need.
    struct protocol& protocolRecord() {
        return protocol_;
    }
    std::uint32_t shader() const { return shader_; }
    bool serverIsPanelcast() const { return serverispanelcast_ != 0; }
    bool serverIsQemuServer() const { return serverisqemuserver_ != 0; }

private:
    struct ServerInit {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        struct pixelformat format {};
    };
    using ProtocolNameMap = std::map<std::string, std::int32_t, std::less<>>;

    VNCProtocol(std::shared_ptr<SkiffScreen> screen, std::shared_ptr<NetworkConnection> connection,
                std::shared_ptr<platform::plist::Dictionary> settings, EngineApplication& application);
    bool initialiseInflateStreams();
    void screenDidChange();
    void replaceBuffers(std::uint32_t receiveSize, std::uint32_t inflateSize);

    // The handshake's steps, in order.
    void readServerVersion();
    bool speaksVersion38() const;
    std::vector<std::int32_t> readSecurityTypes38();
    std::vector<std::int32_t> readSecurityType33();
    // Reads the reason text a refusing server sends after its refusal and keeps it for the user.
    // A reason that does not come within a moment (logged as `lateFailure`) or cannot be read is
    // only logged; one too long to read is left unread.
    void keepServersFailureReason(std::string_view version, std::string_view method, const EngineException& lateFailure);
    std::int32_t chooseSecurityType(const std::vector<std::int32_t>& types, platform::plist::Dictionary& answer);
    std::int32_t requestCredentials(const platform::plist::Array& descriptors, const ProtocolNameMap& typeOfProtocol,
                                    platform::plist::Dictionary& answer);
    void completeAnswer(platform::plist::Dictionary& answer) const;
    void runSecurityExchange(std::int32_t type, const platform::plist::Dictionary& answer);
    void readNoneSecurityResult();
    void sendClientInit();
    ServerInit readServerInit();
    void readServerName(std::uint32_t length);
    void sendAnnouncements(const ServerInit& serverInit);
    void appendEncodings(std::vector<std::uint8_t>& messages);
    void choosePixelFormat(const struct pixelformat& serverFormat);
    void appendPixelFormat(std::vector<std::uint8_t>& messages) const;
    void sizeFramebuffer(std::uint16_t width, std::uint16_t height);
    void startUpdateThread();
    void recordFailure(const std::string& name, const std::string& reason);

    // The exchanges of the security types that need one.
    void authenticateWithVNCPassword(const platform::plist::Dictionary& answer);
    void authenticateWithAppleDiffieHellman(std::int32_t type, const platform::plist::Dictionary& answer);
    void authenticateWithMSLogon(const platform::plist::Dictionary& answer);

    // Steps of updateProtocolPixelformat.
    void estimateZeroDepth();
    void chooseShader();
    [[noreturn]] void refuseDepth();

    // The update thread.
    enum class QueueDrain { emptied, stepEnded, writeFailed };
    void backgroundupdateloop();
    void runUpdateSteps(std::chrono::duration<double> step);
    void drainWriteQueue(std::chrono::steady_clock::time_point deadline);
    QueueDrain writeQueuedMessages(MTQueue& queue);
    void requestUpdateWhenDue(std::uint16_t& idleSteps);
    void signalUpdateThreadEnded();

    bool readExactly(void* buffer, std::int32_t size);
    bool writeAll(const void* data, std::int32_t size);
    static std::array<std::uint8_t, 10> framebufferUpdateRequest(bool incremental, std::uint16_t width,
                                                                 std::uint16_t height);
    bool writeFramebufferUpdateRequest(bool incremental, std::uint16_t width, std::uint16_t height);
    // Raises QBXConnectionException whose reason is `label` as one of the engine's log lines, with
    // the caller's line (__builtin_LINE: clang 14, which builds the fuzz targets, has no
    // std::source_location on libstdc++).
    [[noreturn]] void failWithLabel(std::string_view label, std::string_view method = "VNCProtocol::setupProtocol",
                                    int line = __builtin_LINE()) const;

    std::shared_ptr<platform::plist::Dictionary> settingsDictionary_;
    std::shared_ptr<SkiffScreen> screenObject_;
    skiffscreen* screen_;
    std::shared_ptr<NetworkConnection> networkConnection_;
    client* client_;
    EngineApplication& application_;
    std::uint32_t shader_ = 0;
    std::optional<HandshakeFailure> handshakeFailure_;
    std::string serverFailureReason_;
    platform::ConditionLock backgroundThreadLock_{0};  // 0: no update thread, 1: starting, 2: running
    std::thread backgroundThread_;
    struct protocol protocol_;
    std::uint8_t serverispanelcast_ = 0;
    std::uint8_t serverisqemuserver_ = 0;
    std::atomic<std::uint8_t> clienthassenddata_{0};
    // A wake-up for the update thread is on the write queue and not yet taken.
    std::atomic<bool> requestWakeQueued_{false};
    std::string serverType_ = "Generic";
    StepDeadline stepDeadline_;
    bool buffersMissing_ = false;
    std::chrono::milliseconds serverSilenceLimit_ = defaultServerSilenceLimit;
    // Last, so that it goes first: no resize reaches an engine being destroyed.
    platform::ObserverRegistration screenChangeObservation_;
};

}  // namespace teleskiff
