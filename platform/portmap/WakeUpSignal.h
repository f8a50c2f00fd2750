#pragma once

namespace platform::portmap {

// A descriptor that becomes readable when another thread raises it, so that a thread waiting
// on a socket with poll() also hears "stop waiting". Raised stays raised until cleared.
class WakeUpSignal {
public:
    // Throws std::system_error when the kernel gives no descriptor.
    WakeUpSignal();
    ~WakeUpSignal();
    WakeUpSignal(const WakeUpSignal&) = delete;
    WakeUpSignal& operator=(const WakeUpSignal&) = delete;

    int fd() const noexcept { return fd_; }
    // Any thread.
    void raise() noexcept;
    void clear() noexcept;

private:
    int fd_;
};

}  // namespace platform::portmap
