#pragma once

#include "OwnedSocket.h"
#include "TestCertificates.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

using SSL_CTX = struct ssl_ctx_st;

namespace teleskiff {

// A stream server inside the test on 127.0.0.1, plain or TLS, serving one connection at a time:
// it echoes what it gets, sends a never-ending byte pattern, or swallows everything.
class LoopbackStreamServer {
public:
    enum class Behaviour { Echo, Source, Sink };

    // The pattern a Source sends and a test checks: byte n of the stream is n % 251, so a byte
    // lost, doubled or moved shows.
    static std::uint8_t patternByte(std::uint64_t position) { return static_cast<std::uint8_t>(position % 251); }

    // With a certificate, every connection runs a TLS handshake first.
    explicit LoopbackStreamServer(Behaviour behaviour, std::optional<TestCertificates::Server> tls = std::nullopt);
    ~LoopbackStreamServer();
    LoopbackStreamServer(const LoopbackStreamServer&) = delete;
    LoopbackStreamServer& operator=(const LoopbackStreamServer&) = delete;

    std::uint16_t port() const { return port_; }

private:
    class Stream;

    void serve();
    void serveOne(int fd);
    void echo(Stream& stream);
    void source(Stream& stream);
    void sink(Stream& stream);

    Behaviour behaviour_;
    SSL_CTX* context_ = nullptr;
    OwnedSocket listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex servedLock_;  // held while servedFd_ is set or shut down, and while it is closed
    int servedFd_ = -1;
    std::thread thread_;
};

}  // namespace teleskiff
