#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace teleskiff {

inline constexpr const char* QBXScreenWillChangeNotification = "QBXScreenWillChangeNotification";
inline constexpr const char* QBXScreenDidChangeNotification = "QBXScreenDidChangeNotification";
inline constexpr const char* QBXScreenDidUpdateNotification = "QBXScreenDidUpdateNotification";

// The framebuffer as the engine and the renderer share it: they read the fields and take the
// locks directly. Lock order: screenlock before tilelock, everywhere. The flags, and the geometry
// fields that the viewer's main thread reads without a lock, are atomics.
struct skiffscreen {
    std::uint8_t* localmemory;  // height rows, bytesperrow apart; null until the first resize
    std::uint32_t memorysize;   // height * bytesperrow
    std::atomic<std::uint16_t> width;
    std::atomic<std::uint16_t> height;
    std::atomic<std::uint16_t> bytesperrow;  // width * bytesperpixel rounded up to a multiple of 16
    std::atomic<std::uint8_t> bytesperpixel;
    std::mutex screenlock;  // geometry and memory
    std::atomic<std::uint8_t> screenhaschanged;
    std::atomic<std::uint8_t> notifyofscreenchanges;  // 1: the renderer wants a DidUpdate notification
    // 1 from a framebuffer update's first rectangle to the end of its message: a frame drawn
    // meanwhile shows only part of it.
    std::atomic<std::uint8_t> updateinprogress;
    // Pixels and tile flags. Another thread taking or trying it writes its cache line; on a line
    // of its own it does not slow down the decoders' many reads of the fields around it.
    alignas(64) std::mutex tilelock;
    alignas(64) std::uint16_t tilesx;  // 128 x 128 tiles, the last column and row cut by the edge
    std::uint16_t tilesy;
    std::atomic<std::uint8_t>* tilehaschanged;  // tilesx * tilesy flags, row by row
    std::atomic<std::uint32_t> shader;  // colour-conversion code for the renderer, not interpreted here
};

// The client-side copy of one remote screen. The record lives inside the object, so its
// address stays valid for the object's whole life.
class SkiffScreen {
public:
    struct Size {
        float width;
        float height;
    };

    SkiffScreen();
    ~SkiffScreen();
    SkiffScreen(const SkiffScreen&) = delete;
    SkiffScreen& operator=(const SkiffScreen&) = delete;
    SkiffScreen(SkiffScreen&&) = delete;
    SkiffScreen& operator=(SkiffScreen&&) = delete;

    // Replaces the framebuffer with a zero-filled one, every tile marked changed. The caller
    // holds neither lock. False (nothing changed, nothing posted) when memory cannot be had or
    // the geometry does not fit the record's field widths.
    bool resizeToWidth(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel,
                       std::uint32_t shader);
    bool resizeToWidth(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel);

    // Unlocked reads, as the viewer's main thread makes them.
    Size size() const;
    std::uint16_t width() const;
    std::uint16_t height() const;
    std::uint16_t depth() const;  // bytes per pixel
    std::uint16_t bytesPerRow() const;
    std::uint32_t shader() const;

    skiffscreen* screenstruct();
    void updateNotification();
    std::string description() const;

private:
    void post(const char* notificationName);

    skiffscreen screen_;
};

}  // namespace teleskiff
