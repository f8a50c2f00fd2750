/*
 * Owns the client-side framebuffer record and replaces it on resize. A requested geometry has its
 * zero fields replaced and is checked against the record's field widths. Its pixel memory and tile
 * flags are allocated with no lock held; only then are both locks taken to free the old buffers
 * and install the new ones. Listeners are notified through the default center before and after,
 * with this object as sender.
 */
#include "SkiffScreen.h"

#include "Log.h"
#include "NotificationCenter.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

namespace teleskiff {

namespace {

constexpr std::uint32_t tileSize = 128;
constexpr std::uint16_t fallbackWidth = 1024;
constexpr std::uint16_t fallbackHeight = 768;
constexpr std::uint8_t fallbackBytesPerPixel = 16;

struct Geometry {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t bytesPerPixel;
};

// Some servers announce a zero dimension; a usable framebuffer beats dropping the connection.
Geometry withZerosReplaced(Geometry requested) {
    // Only zero fields are replaced: {0, 600, 4} becomes {1024, 600, 4}. A geometry with no zero
    // passes unchanged and logs nothing.
    if (requested.width != 0 && requested.height != 0 && requested.bytesPerPixel != 0) return requested;
    platform::logMessage("Server send us weird screensize: %d %d %d - trying workaround", requested.width,
                         requested.height, requested.bytesPerPixel);
    return Geometry{requested.width != 0 ? requested.width : fallbackWidth,
                    requested.height != 0 ? requested.height : fallbackHeight,
                    requested.bytesPerPixel != 0 ? requested.bytesPerPixel : fallbackBytesPerPixel};
}

// Rows start on 16-byte boundaries.
std::uint32_t rowStride(const Geometry& geometry) {
    const std::uint32_t packed = std::uint32_t{geometry.width} * geometry.bytesPerPixel;
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: 1023 pixels at 3
    // bytes pack into 3069 bytes, giving a stride of 3072. In 32 bits the sum cannot wrap for any
    // 16-bit width.
    return (packed + 15) & ~std::uint32_t{15};
}

// The record keeps the stride in 16 bits and the size in 32. (With both dimensions 16 bits wide
// the size cannot overflow once the stride fits, but the check states what the record needs.)
bool fitsRecord(const Geometry& geometry, std::uint32_t stride) {
    // For example, 20000 pixels at 4 bytes give a stride of 80000, which is over 65535, so that
    // geometry is refused.
    return stride <= std::numeric_limits<std::uint16_t>::max() &&
           std::uint64_t{geometry.height} * stride <= std::numeric_limits<std::uint32_t>::max();
}

std::uint16_t tileCount(std::uint16_t pixels) {
    // Ceiling division in 32-bit arithmetic: 1024 pixels give 8 tiles, 1025 give 9, and 65535
    // gives 512, which fits the 16-bit result.
    return static_cast<std::uint16_t>((pixels + tileSize - 1) / tileSize);
}

// A new framebuffer, allocated before any lock is taken.
struct Allocation {
    std::uint8_t* memory;
    std::uint32_t memorySize;
    std::uint16_t stride;
    std::uint16_t tilesX;
    std::uint16_t tilesY;
    std::atomic<std::uint8_t>* tileFlags;  // all set
};

std::atomic<std::uint8_t>* allocateChangedTileFlags(std::size_t count) {
    // The nothrow form returns null instead of throwing, and allocateFor turns that into a failed
    // resize. The count is at least 1, because the geometry has no zero dimension.
    auto* flags = new (std::nothrow) std::atomic<std::uint8_t>[count]();
    if (flags == nullptr) return nullptr;
    for (std::size_t tile = 0; tile < count; ++tile) flags[tile].store(1);
    return flags;
}

std::optional<Allocation> allocateFor(const Geometry& geometry) {
    const std::uint32_t stride = rowStride(geometry);
    if (!fitsRecord(geometry, stride)) {
        platform::logMessage("Refusing framebuffer %ux%u at %u bytes per pixel: it does not fit the record",
                             geometry.width, geometry.height, geometry.bytesPerPixel);
        return std::nullopt;
    }
    const std::uint32_t memorySize = geometry.height * stride;
    // calloc supplies the zero-filled pixels that the resize promises.
    auto* memory = static_cast<std::uint8_t*>(std::calloc(memorySize, 1));
    if (memory == nullptr) return std::nullopt;
    const std::uint16_t tilesX = tileCount(geometry.width);
    const std::uint16_t tilesY = tileCount(geometry.height);
    std::atomic<std::uint8_t>* tileFlags = allocateChangedTileFlags(std::size_t{tilesX} * tilesY);
    // The pixel memory is freed here, so a refused resize leaks nothing and leaves the installed
    // record as it was.
    if (tileFlags == nullptr) {
        std::free(memory);
        return std::nullopt;
    }
    return Allocation{memory, memorySize, static_cast<std::uint16_t>(stride), tilesX, tilesY, tileFlags};
}

// Takes the locks in the order every user of the record keeps: screenlock, then tilelock.
void install(skiffscreen& record, const Geometry& geometry, const Allocation& allocation, std::uint32_t shader) {
    std::unique_lock screenGuard(record.screenlock);
    std::unique_lock tileGuard(record.tilelock);
    // The old buffers are freed only while both locks are held, so no thread that takes either
    // lock can be reading them. Both are null before the first resize.
    std::free(record.localmemory);
    delete[] record.tilehaschanged;
    record.localmemory = allocation.memory;
    record.memorysize = allocation.memorySize;
    record.width = geometry.width;
    record.height = geometry.height;
    record.bytesperpixel = geometry.bytesPerPixel;
    record.screenhaschanged.store(1);
    record.notifyofscreenchanges.store(0);
    record.bytesperrow = allocation.stride;
    record.tilesx = allocation.tilesX;
    record.tilesy = allocation.tilesY;
    record.tilehaschanged = allocation.tileFlags;
    record.shader = shader;
    // screenlock is released first; tilelock is released when tileGuard leaves scope.
    screenGuard.unlock();
}

}  // namespace

// Starts with no memory, no tile flags, zero geometry and zero shader; the braces follow the
// record's field order.
SkiffScreen::SkiffScreen()
    : screen_{nullptr, 0, {0}, {0}, {0}, {0}, {}, {0}, {0}, {0}, {}, 0, 0, nullptr, {0}} {}

SkiffScreen::~SkiffScreen() {
    // Frees what the last successful resize installed; both pointers are null if none happened,
    // which free and delete[] accept.
    std::free(screen_.localmemory);
    delete[] screen_.tilehaschanged;
}

bool SkiffScreen::resizeToWidth(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel,
                                std::uint32_t shader) {
    const Geometry geometry = withZerosReplaced({width, height, bytesPerPixel});
    const std::optional<Allocation> allocation = allocateFor(geometry);
    // The early return comes before any notification, so listeners never see WillChange without
    // DidChange.
    if (!allocation) return false;
    // Both notifications are posted with no lock held, one before install and one after it.
    post(QBXScreenWillChangeNotification);
    install(screen_, geometry, *allocation, shader);
    post(QBXScreenDidChangeNotification);
    return true;
}

bool SkiffScreen::resizeToWidth(std::uint16_t width, std::uint16_t height, std::uint8_t bytesPerPixel) {
    // Keeps the current shader, which is read without a lock.
    return resizeToWidth(width, height, bytesPerPixel, screen_.shader);
}

SkiffScreen::Size SkiffScreen::size() const {
    return Size{static_cast<float>(screen_.width), static_cast<float>(screen_.height)};
}

std::uint16_t SkiffScreen::width() const {
    return screen_.width;
}

std::uint16_t SkiffScreen::height() const {
    return screen_.height;
}

std::uint16_t SkiffScreen::depth() const {
    return screen_.bytesperpixel;
}

std::uint16_t SkiffScreen::bytesPerRow() const {
    return screen_.bytesperrow;
}

std::uint32_t SkiffScreen::shader() const {
    return screen_.shader;
}

skiffscreen* SkiffScreen::screenstruct() {
    return &screen_;
}

void SkiffScreen::updateNotification() {
    post(QBXScreenDidUpdateNotification);
}

std::string SkiffScreen::description() const {
    char text[64];
    // For example, 1024x768 at 4 bytes per pixel gives "1024x768@32 bit"; any 16-bit dimensions
    // fit the buffer.
    std::snprintf(text, sizeof text, "%dx%d@%d bit", width(), height(), depth() * 8);
    return text;
}

void SkiffScreen::post(const char* notificationName) {
    platform::NotificationCenter::defaultCenter().post(notificationName, this);
}

}  // namespace teleskiff
