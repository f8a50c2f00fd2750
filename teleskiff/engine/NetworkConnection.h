#pragma once

#include "ClientRecord.h"
#include "MTQueue.h"
#include "ObserverRegistration.h"
#include "SocketAddress.h"
#include "Value.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace teleskiff {

// Posted on every status change, with the transport as sender and a dictionary of the two keys
// below as user info, synchronously on the thread that changed the status.
inline constexpr const char* QBXConnectionNotificationStatusDidChange = "QBXConnectionNotificationStatusDidChange";
inline constexpr const char* QBXConnectionNotificationStatusNumber = "QBXConnectionNotificationStatusNumber";
inline constexpr const char* QBXConnectionNotificationStatusString = "QBXConnectionNotificationStatusString";
// Posted, with the transport as sender, when a live connection begins its orderly shutdown: the
// input managers then queue the release of held buttons and keys.
inline constexpr const char* QBXConnectionNotificationConnectionWillClose = "QBXConnectionNotificationConnectionWillClose";

class CredentialsProvider;
class SSHSubTask;
class TlsChannel;
struct SocksProxy;

// The transport of one connection attempt: turns a host entry's host strings into socket
// addresses, connects to the first that answers (directly, through SSL, through the system's
// SOCKS proxy, through an SSH tunnel, waking a sleeping machine first when asked), reports each
// step as a status number with a text, holds the connected socket in its client record, owns
// the write queue, and performs the orderly shutdown. A transport is never reconnected; every
// attempt gets a new one.
class NetworkConnection {
public:
    // From the host strings of a host entry and the server's port (cut to 16 bits). Null when
    // no usable host string remains. Status 0, no socket.
    static std::unique_ptr<NetworkConnection> withHosts(const std::vector<std::string>& hostStrings,
                                                        std::int64_t portNumber);
    // On the accepted socket of a reverse connection, which the transport owns from now on and
    // closes exactly once. Posts status 1 "reverse connected.".
    static std::unique_ptr<NetworkConnection> withAcceptedSocket(int acceptedSocket);

    // Shuts a live connection down, posts -4 "deallocating.", closes the socket, posts -5
    // "closed.".
    ~NetworkConnection();
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    // Tries the host strings in order until one connects, on the calling thread; the security
    // type is the host's "securitytypes" choice: "SSL", "SSH" (through an SSH tunnel to the host,
    // with the host's "sshoptions" for the ssh program, then plain TCP to the tunnel's end on
    // 127.0.0.1; the ssh program's exit disconnects the transport), or anything else for plain TCP.
    // True with status 1 "Connected to <host>", false with status -4 "Could not connect to
    // <hosts>" (every host string, joined by ", ").
    bool connectWithSettings(const platform::plist::Dictionary& settings);
    // Why the host strings did not connect, in words for the user ("Connection refused", "Could
    // not resolve host", "Could not create tunnel."): the reason of the last failure that had one;
    // empty when none had. On the connection thread, after connectWithSettings.
    const std::string& failureReason() const { return failureReason_; }

    // One attempt on one socket address, within 5 seconds for the TCP connection, the proxy's
    // negotiation and the TLS handshake together. `peerName` is the host string the address came
    // from, against which an SSL server's certificate is checked. Each address is tried at most
    // once per transport: a second call with the same address fails at once.
    bool connectToAddress(const SocketAddress& address, const std::string& securityType, const std::string& peerName);

    // Options of the connected socket: a receive buffer of at least 90000 bytes (the kernel's own
    // sizing kept where it starts larger), keepalive and no Nagle delay on TCP; for
    // plain sockets also no lingering, no time-outs, blocking mode. False when the socket stays
    // non-blocking.
    bool setSocketOptions();

    // How a server that vanished without closing the connection (a machine switched off, a cable
    // pulled, a network gone) is noticed on TCP: keepalive probes after `idle` without traffic,
    // every `interval`, `probes` of them unanswered; and data the server has not acknowledged
    // for `userTimeout`. Either ends the connection, and the read loop ends as at the end of the
    // stream. Without them a vanished server is noticed only after the kernel's retries, about a
    // quarter of an hour, or never on a connection that sends nothing.
    struct DeadPeerDetection {
        std::chrono::seconds idle{30};
        std::chrono::seconds interval{10};
        int probes = 3;
        std::chrono::milliseconds userTimeout{std::chrono::seconds(60)};
    };
    // Before connectWithSettings; a reverse connection's accepted socket has the defaults.
    void setDeadPeerDetection(const DeadPeerDetection& detection) { deadPeerDetection_ = detection; }

    // Orderly shutdown, from any thread, any number of times: an SSH tunnel's program is ended (the
    // tunnel itself stays until destruction); a live connection announces that it will close,
    // gives the write queue up to 1 ms to empty, posts -4 "Shutdown in progress." and shuts both
    // directions of the socket down, which wakes a reader blocked on it; that part runs once even
    // when two threads call at once. Every call pushes the queue's end marker.
    void disconnect();

    // The live record inside the transport, valid as long as the transport.
    client* clientstruct() { return &client_; }
    std::shared_ptr<MTQueue> writeQueue() const { return client_.connectionWriteQueue; }
    const std::vector<std::string>& hostNames() const { return hostNames_; }

    // Stores the status and posts its number with the text.
    void updateStatus(ConnectionStatus status, const std::string& text);

    // Who answers an SSH tunnel's questions (host key, password, pass phrase); it must outlive the
    // transport. Without one, a tunnel that asks anything is not set up.
    void setCredentialsProvider(CredentialsProvider* credentials) { credentials_ = credentials; }
    // The SSH tunnel while one is in use, else null; on the connection thread.
    SSHSubTask* sshSubTask() const { return sshSubTask_.get(); }

    // How long to give a machine after its wake-up packet before trying it: 6 s unless changed.
    void setWakeUpPause(std::chrono::milliseconds pause) { wakeUpPause_ = pause; }

private:
    NetworkConnection(std::vector<std::string> hostNames, std::uint16_t port);
    explicit NetworkConnection(int acceptedSocket);

    void keepReceiveBufferAtLeast(int fd);
    void detectDeadPeer(int fd);
    bool isConnected() const { return client_.connectionstatus.load() == ConnectionStatus::connected; }
    bool connectToHost(const std::string& host, const std::string& securityType,
                       const platform::plist::Dictionary& settings);
    bool connectToHostName(const std::string& host, const std::string& securityType);
    bool connectThroughTunnel(const std::string& host, const platform::plist::Dictionary& settings);
    void releaseTunnel();
    void wakeUpIfAsleep(const std::string& host, const SocketAddress& address);
    static bool wakeUpAllowed();
    std::optional<SocksProxy> proxyFor(const SocketAddress& target);
    void adoptSocket(int fd, std::unique_ptr<TlsChannel> channel);
    // Keeps the reason of a failed attempt; always false.
    bool failBecause(std::string reason);
    void closeSocket();
    std::string everyHost() const;

    const std::vector<std::string> hostNames_;
    const std::uint16_t port_ = 0;
    const std::string acceptedPeer_;  // numeric address of a reverse connection's server
    std::set<std::string> failedAddresses_;  // SocketAddress::identity() of every address tried
    std::string failureReason_;
    std::unique_ptr<TlsChannel> tlsChannel_;
    std::atomic<bool> shutdownClaimed_{false};
    std::chrono::milliseconds wakeUpPause_{std::chrono::seconds(6)};
    DeadPeerDetection deadPeerDetection_;
    CredentialsProvider* credentials_ = nullptr;
    // Guards the pointer, not the tunnel: disconnect() ends its program from any thread while the
    // connection thread sets it up or lets it go. A tunnel is never destroyed with the lock held,
    // since its exit notification may be waiting for it in disconnect().
    std::mutex tunnelLock_;
    std::unique_ptr<SSHSubTask> sshSubTask_;
    platform::ObserverRegistration tunnelExitObserver_;
    client client_;
};

}  // namespace teleskiff
