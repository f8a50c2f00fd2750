#pragma once

namespace teleskiff {

// A socket descriptor closed on destruction unless released, so every failed step of a
// connection attempt closes it exactly once.
class OwnedSocket {
public:
    OwnedSocket() = default;
    explicit OwnedSocket(int fd) noexcept : fd_(fd) {}
    ~OwnedSocket();
    OwnedSocket(OwnedSocket&& other) noexcept;
    OwnedSocket& operator=(OwnedSocket&& other) noexcept;
    OwnedSocket(const OwnedSocket&) = delete;
    OwnedSocket& operator=(const OwnedSocket&) = delete;

    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Hands the descriptor over; this object no longer closes it.
    int release() noexcept;

private:
    void close() noexcept;

    int fd_ = -1;
};

}  // namespace teleskiff
