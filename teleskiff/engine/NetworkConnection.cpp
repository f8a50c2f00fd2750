#include "NetworkConnection.h"

#include "EngineLog.h"
#include "HostString.h"
#include "NotificationCenter.h"
#include "SSHOptions.h"
#include "SSHSubTask.h"
#include "SocketDeadline.h"
#include "SocksClient.h"
#include "SocksProxy.h"
#include "SystemVersion.h"
#include "TlsChannel.h"
#include "UserDefaultsLoader.h"
#include "WakeOnLan.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

namespace teleskiff {

using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

constexpr const char* securityTypeSSL = "SSL";
constexpr const char* securityTypeSSH = "SSH";
constexpr auto attemptWindow = std::chrono::seconds(5);
constexpr int receiveBufferBytes = 90000;
constexpr int queueLooksAtShutdown = 10;
constexpr auto queuePauseAtShutdown = std::chrono::microseconds(100);
constexpr std::int32_t versionWithoutSocks = 100400;

// Why a host string did not connect, for the user.
constexpr const char* unresolvedHostReason = "Could not resolve host";
constexpr const char* noTunnelReason = "Could not create tunnel.";
constexpr const char* noProxyReason = "Could not reach the SOCKS proxy";
constexpr const char* proxyRefusedReason = "The SOCKS proxy refused the connection";
constexpr const char* noSecureChannelReason = "Could not make a secure connection";

// Only TCP has Nagle's algorithm to turn off; a transport given another kind of stream socket
// (one end of a local socket pair) leaves it as it is.
bool isTcpSocket(int fd) {
    sockaddr_storage local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return true;
    return local.ss_family == AF_INET || local.ss_family == AF_INET6;
}

std::string peerText(int fd) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "reverse connection";
    return SocketAddress(reinterpret_cast<const sockaddr*>(&peer), length).numericText();
}

}  // namespace

std::unique_ptr<NetworkConnection> NetworkConnection::withHosts(const std::vector<std::string>& hostStrings,
                                                                 std::int64_t portNumber) {
    std::vector<std::string> hostNames = HostString::trialOrder(hostStrings);
    if (hostNames.empty()) return nullptr;
    return std::unique_ptr<NetworkConnection>(
        new NetworkConnection(std::move(hostNames), static_cast<std::uint16_t>(portNumber)));
}

std::unique_ptr<NetworkConnection> NetworkConnection::withAcceptedSocket(int acceptedSocket) {
    return std::unique_ptr<NetworkConnection>(new NetworkConnection(acceptedSocket));
}

NetworkConnection::NetworkConnection(std::vector<std::string> hostNames, std::uint16_t port)
    : hostNames_(std::move(hostNames)), port_(port) {
    client_.connectionWriteQueue = std::make_shared<MTQueue>();
}

NetworkConnection::NetworkConnection(int acceptedSocket) : acceptedPeer_(peerText(acceptedSocket)) {
    client_.connectionreadhandle = acceptedSocket;
    client_.connectionwritehandle = acceptedSocket;
    client_.connectionWriteQueue = std::make_shared<MTQueue>();
    updateStatus(ConnectionStatus::connected, "reverse connected.");
    setSocketOptions();
}

// The tunnel's exit is no longer heard before the shutdown begins, so it cannot start a second
// one on another thread; the tunnel goes before the socket is closed.
NetworkConnection::~NetworkConnection() {
    tunnelExitObserver_.reset();
    disconnect();
    updateStatus(ConnectionStatus::ended, "deallocating.");
    releaseTunnel();
    closeSocket();
    updateStatus(ConnectionStatus::closed, "closed.");
}

bool NetworkConnection::connectWithSettings(const Dictionary& settings) {
    const std::string securityType = UserDefaultsLoader::defaultValueFromDictionary(settings, "securitytypes").toString();
    const std::string* lastTried = nullptr;
    for (const std::string& host : hostNames_) {
        if (isConnected()) break;
        lastTried = &host;
        ENGINE_LOG("trying:%s", host.c_str());
        updateStatus(ConnectionStatus::trying, "Trying " + host + "...");
        if (connectToHost(host, securityType, settings)) break;
    }
    if (isConnected()) {
        updateStatus(ConnectionStatus::connected, "Connected to " + (lastTried ? *lastTried : acceptedPeer_));
        return true;
    }
    updateStatus(ConnectionStatus::ended, "Could not connect to " + everyHost());
    return false;
}

bool NetworkConnection::connectToHost(const std::string& host, const std::string& securityType,
                                      const Dictionary& settings) {
    if (securityType == securityTypeSSH) return connectThroughTunnel(host, settings);
    switch (HostString::kindOf(host)) {
        case HostString::Kind::IPv4Literal: {
            const auto address = SocketAddress::fromLiteral(host, port_);
            return address && connectToAddress(*address, securityType, host);
        }
        case HostString::Kind::IPv6Literal: {
            const auto address = SocketAddress::fromLiteral(host, port_);
            if (!address) return false;
            wakeUpIfAsleep(host, *address);
            return connectToAddress(*address, securityType, host);
        }
        case HostString::Kind::HostName:
            return connectToHostName(host, securityType);
    }
    return false;
}

// A connection whose socket options failed is made all the same (status 1): the addresses left
// must not open a second one.
bool NetworkConnection::connectToHostName(const std::string& host, const std::string& securityType) {
    const std::vector<SocketAddress> addresses = SocketAddress::resolve(host, port_);
    if (addresses.empty()) failureReason_ = unresolvedHostReason;
    for (const SocketAddress& address : addresses) {
        if (connectToAddress(address, securityType, host)) return true;
        if (isConnected()) return false;
    }
    return false;
}

// The tunnel's end on 127.0.0.1 is tried like any address, with no SSL and no proxy. A tunnel
// that failed, or whose end did not connect, is ended and let go before the next host string.
bool NetworkConnection::connectThroughTunnel(const std::string& host, const Dictionary& settings) {
    auto tunnel = std::make_unique<SSHSubTask>(credentials_);
    tunnel->setRemoteTunnelPort(port_);
    const Value options = UserDefaultsLoader::defaultValueFromDictionary(settings, "sshoptions");
    if (const std::string* value = options.asString()) tunnel->setArguments(SSHOptions::split(*value));
    tunnel->setRemoteHostname(host);
    SSHSubTask* launched = tunnel.get();
    {
        const std::lock_guard<std::mutex> guard(tunnelLock_);
        sshSubTask_ = std::move(tunnel);
    }
    if (launched->launch()) {
        const auto tunnelEnd = SocketAddress::fromLiteral("127.0.0.1", launched->localTunnelPort());
        if (tunnelEnd && connectToAddress(*tunnelEnd, securityTypeSSH, "127.0.0.1")) {
            tunnelExitObserver_ = platform::ObserverRegistration(
                platform::NotificationCenter::defaultCenter(), QBXSSHTaskDidExitNotification, launched,
                [this](const platform::Notification&) { disconnect(); });
            return true;
        }
    }
    releaseTunnel();
    failureReason_ = noTunnelReason;
    return false;
}

void NetworkConnection::releaseTunnel() {
    std::unique_ptr<SSHSubTask> tunnel;
    {
        const std::lock_guard<std::mutex> guard(tunnelLock_);
        tunnel = std::move(sshSubTask_);
    }
    if (tunnel) tunnel->terminate();
}

bool NetworkConnection::connectToAddress(const SocketAddress& address, const std::string& securityType,
                                         const std::string& peerName) {
    if (!failedAddresses_.insert(address.identity()).second) return false;
    if (address.family() != AF_INET && address.family() != AF_INET6) {
        ENGINE_LOG("unknown protocol %s", address.numericText().c_str());
        return false;
    }
    const bool useSsl = securityType == securityTypeSSL;
    if (useSsl) ENGINE_LOG("Using SSL");
    const std::optional<SocksProxy> proxy = proxyFor(address);

    const Deadline deadline = std::chrono::steady_clock::now() + attemptWindow;
    OwnedSocket socket;
    if (proxy) {
        const auto proxyAddresses = SocketAddress::resolve(proxy->host, proxy->port);
        if (proxyAddresses.empty()) return failBecause(noProxyReason);
        socket = connectBefore(proxyAddresses.front(), deadline);
        if (!socket.valid()) return failBecause(noProxyReason);
        if (!SocksClient(*proxy).connectThrough(socket.get(), address, deadline)) return failBecause(proxyRefusedReason);
    } else {
        socket = connectBefore(address, deadline);
        if (!socket.valid()) return failBecause(std::generic_category().message(errno));
    }
    std::unique_ptr<TlsChannel> channel;
    if (useSsl) {
        channel = TlsChannel::establish(socket.get(), peerName, deadline);
        if (!channel) return failBecause(noSecureChannelReason);
    }
    adoptSocket(socket.release(), std::move(channel));
    updateStatus(ConnectionStatus::connected, "Connected.");
    return setSocketOptions();
}

bool NetworkConnection::failBecause(std::string reason) {
    failureReason_ = std::move(reason);
    return false;
}

// Loopback destinations never go through the proxy: the SSH tunnel's end is on 127.0.0.1, and a
// proxy elsewhere cannot reach this machine's loopback anyway. The proxy URL may hold a password,
// so it never reaches the log.
std::optional<SocksProxy> NetworkConnection::proxyFor(const SocketAddress& target) {
    std::optional<SocksProxy> proxy;
    const SocksProxy::Setting setting = SocksProxy::fromEnvironment(proxy);
    if (setting == SocksProxy::Setting::None) return std::nullopt;
    if (setting == SocksProxy::Setting::Socks && !target.isLoopback()) {
        if (osversion() == versionWithoutSocks) {
            ENGINE_LOG("We are on 10.4 and not using a socks proxy");
            return std::nullopt;
        }
        ENGINE_LOG("USING the socks proxy");
        return proxy;
    }
    ENGINE_LOG("Not using a socks proxy");
    return std::nullopt;
}

// The status turns 1 only after this, so threads that see 1 also see the socket and channel.
void NetworkConnection::adoptSocket(int fd, std::unique_ptr<TlsChannel> channel) {
    client_.connectionreadhandle = fd;
    client_.connectionwritehandle = fd;
    tlsChannel_ = std::move(channel);
    client_.readStream = tlsChannel_.get();
    client_.writeStream = tlsChannel_.get();
}

bool NetworkConnection::setSocketOptions() {
    const int readHandle = client_.connectionreadhandle;
    const int writeHandle = client_.connectionwritehandle;
    keepReceiveBufferAtLeast(readHandle);
    // RFB's client messages are small and often come in quick succession (the handshake's
    // announcements, a key press and its release): with Nagle's algorithm each would wait for the
    // acknowledgement of the one before, which the server may delay by tens of milliseconds.
    const int noDelay = 1;
    if (isTcpSocket(readHandle)) {
        if (::setsockopt(readHandle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) {
            ENGINE_LOG("setoption wrong TCP_NODELAY %d", errno);
        }
        detectDeadPeer(readHandle);
    }
    // The TLS layer waits in poll() and needs its socket non-blocking.
    if (client_.readStream) return true;

    const linger noLinger{0, 0};
    if (::setsockopt(readHandle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0) {
        ENGINE_LOG("setoption SO_LINGER read wrong %d", errno);
    }
    if (::setsockopt(writeHandle, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) != 0) {
        ENGINE_LOG("setoption SO_LINGER write wrong %d", errno);
    }
    const timeval noTimeout{0, 0};
    if (::setsockopt(readHandle, SOL_SOCKET, SO_RCVTIMEO, &noTimeout, sizeof noTimeout) != 0) {
        ENGINE_LOG("setoption SO_RCVTIMEO wrong %d", errno);
    }
    if (::setsockopt(writeHandle, SOL_SOCKET, SO_SNDTIMEO, &noTimeout, sizeof noTimeout) != 0) {
        ENGINE_LOG("setoption SO_SNDTIMEO wrong %d", errno);
    }
    const int flags = ::fcntl(readHandle, F_GETFL);
    if ((flags < 0 || (flags & O_NONBLOCK)) && ::fcntl(readHandle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ENGINE_LOG("can't set socket blocking.");
    }
    const int flagsNow = ::fcntl(readHandle, F_GETFL);
    if (flagsNow < 0 || (flagsNow & O_NONBLOCK)) {
        ENGINE_LOG("socket still nonblocking.");
        return false;
    }
    return true;
}

// The kernel sizes a TCP socket's receive buffer to what the connection carries, but only as long
// as nobody sets it: a fixed 90000 bytes would hold a fast server to a small window, and a
// screenful of pixels to many round trips. The number stays a floor where the kernel's own
// starting size is smaller.
void NetworkConnection::keepReceiveBufferAtLeast(int fd) {
    int current = 0;
    socklen_t length = sizeof current;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &current, &length) == 0 && current >= receiveBufferBytes) return;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes) != 0) {
        ENGINE_LOG("setoption wrong SO_RCVBUF %d", errno);
    }
}

void NetworkConnection::detectDeadPeer(int fd) {
    const DeadPeerDetection& detection = deadPeerDetection_;
    const int on = 1;
    const int idle = static_cast<int>(detection.idle.count());
    const int interval = static_cast<int>(detection.interval.count());
    const int probes = detection.probes;
    const auto userTimeout = static_cast<unsigned>(detection.userTimeout.count());
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0 ||
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) != 0) {
        ENGINE_LOG("setoption wrong SO_KEEPALIVE %d", errno);
    }
    if (::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout) != 0) {
        ENGINE_LOG("setoption wrong TCP_USER_TIMEOUT %d", errno);
    }
}

// The status stays 1 while the input managers queue their releases and the queue drains, so the
// update thread can still send them; the claim flag keeps a second caller out meanwhile.
void NetworkConnection::disconnect() {
    {
        const std::lock_guard<std::mutex> guard(tunnelLock_);
        if (sshSubTask_) sshSubTask_->terminate();
    }
    if (isConnected() && !shutdownClaimed_.exchange(true)) {
        platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose, this);
        const std::shared_ptr<MTQueue>& queue = client_.connectionWriteQueue;
        for (int look = 0; look < queueLooksAtShutdown && queue->count() != 0; ++look) {
            std::this_thread::sleep_for(queuePauseAtShutdown);
        }
        updateStatus(ConnectionStatus::ended, "Shutdown in progress.");
        if (client_.connectionreadhandle != -1 && ::shutdown(client_.connectionreadhandle, SHUT_RD) != 0) {
            ENGINE_LOG("could not shutdown readhandle");
        }
        if (client_.connectionwritehandle != -1 && ::shutdown(client_.connectionwritehandle, SHUT_WR) != 0) {
            ENGINE_LOG("could not shutdown writehandle");
        }
    }
    client_.connectionWriteQueue->push(std::string(MTQueue::EndObjectString));
}

void NetworkConnection::updateStatus(ConnectionStatus status, const std::string& text) {
    client_.connectionstatus.store(status);
    const Dictionary userInfo{{QBXConnectionNotificationStatusNumber, Value(static_cast<int>(status))},
                              {QBXConnectionNotificationStatusString, Value(text)}};
    platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationStatusDidChange, this, userInfo);
}

// Both handles name one socket: it is closed once, after the TLS layer on it is gone.
void NetworkConnection::closeSocket() {
    tlsChannel_.reset();
    client_.readStream = nullptr;
    client_.writeStream = nullptr;
    const int readHandle = client_.connectionreadhandle;
    const int writeHandle = client_.connectionwritehandle;
    if (readHandle != -1) ::close(readHandle);
    if (writeHandle != -1 && writeHandle != readHandle) ::close(writeHandle);
    client_.connectionreadhandle = -1;
    client_.connectionwritehandle = -1;
}

void NetworkConnection::wakeUpIfAsleep(const std::string& host, const SocketAddress& address) {
    const in6_addr* ipv6 = address.ipv6Address();
    if (!ipv6 || !wakeUpAllowed() || !WakeOnLan::addressCallsForWakeUp(*ipv6)) return;
    ENGINE_LOG("Machine seems to be a sleeping local machine - sleeping. Trying to wakeup");
    updateStatus(ConnectionStatus::trying, "Waking up " + host + "...");
    WakeOnLan sender;
    if (!sender.isReady()) return;
    const WakeOnLan::HardwareAddress target = WakeOnLan::hardwareAddress(*ipv6);
    ENGINE_LOG("WOL destination address: %02x:%02x:%02x:%02x:%02x:%02x", target[0], target[1], target[2], target[3],
               target[4], target[5]);
    const ssize_t sent = sender.send(target);
    if (sent == static_cast<ssize_t>(WakeOnLan::packetSize)) {
        ENGINE_LOG("Waiting 6 seconds for machine to wakeup.");
        std::this_thread::sleep_for(wakeUpPause_);
    } else {
        ENGINE_LOG("Could not send broadcastpacket: %d != %d", static_cast<int>(sent), static_cast<int>(WakeOnLan::packetSize));
    }
}

// Read from the preferences at the moment of the attempt, not from the host settings.
bool NetworkConnection::wakeUpAllowed() {
    const platform::Defaults& preferences = UserDefaultsLoader::preferences();
    return !preferences.boolForKey("bonjourdisabled") && preferences.boolForKey("bonjourwolenabled");
}

std::string NetworkConnection::everyHost() const {
    if (hostNames_.empty()) return acceptedPeer_;
    std::string joined;
    for (const std::string& host : hostNames_) {
        if (!joined.empty()) joined += ", ";
        joined += host;
    }
    return joined;
}

}  // namespace teleskiff
