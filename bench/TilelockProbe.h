#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace teleskiff {

// Watches a mutex from a thread of its own, as a renderer waiting for the framebuffer would
// feel it: it tries the lock over and over (taking and releasing it at once when free) and
// keeps the longest stretch in which every try failed. The stretch starts at the first failed
// try, so a hold is seen up to one try's distance short.
class TilelockProbe {
public:
    explicit TilelockProbe(std::mutex& watched);
    ~TilelockProbe();
    TilelockProbe(const TilelockProbe&) = delete;
    TilelockProbe& operator=(const TilelockProbe&) = delete;

    // Ends the watch; the longest hold seen.
    std::chrono::nanoseconds stop();

private:
    void watch();

    std::mutex& watched_;
    std::atomic<bool> stopping_{false};
    std::chrono::nanoseconds longest_{0};
    std::thread thread_;
};

}  // namespace teleskiff
