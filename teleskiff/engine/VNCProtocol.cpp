/*
 * Builds and tears down the protocol engine for one connection. create constructs the engine,
 * initialises the zlib and tight inflate streams and subscribes to screen changes. Each screen
 * change reallocates the receive and inflate buffers and rebuilds the bitmap context from the
 * screen's current size. The update thread is started and awaited through backgroundThreadLock_.
 * Its condition is 1 once the thread has been started, 2 once it runs and 0 when it has ended.
 * Socket reads and writes go through the client helpers, framebuffer requests are encoded here,
 * and failWithLabel ends a connection by throwing.
 */
#include "VNCProtocol.h"

#include "ClientSocketIO.h"
#include "EngineLog.h"
#include "FormattedText.h"
#include "NetworkConnection.h"
#include "NotificationCenter.h"
#include "QBXConnectionException.h"
#include "ServerMessageReader.h"
#include "SkiffScreen.h"

#include <cstdlib>
#include <utility>

namespace teleskiff {

namespace {

// Room in the read loop's buffers beyond one framebuffer of pixels.
constexpr std::uint32_t bufferSlack = 8192;

// Turns a step in seconds into a steady-clock time point: 0.25 gives now plus 250 ms, and
// duration_cast truncates to the clock's tick.
std::chrono::steady_clock::time_point stepEndFromNow(std::chrono::duration<double> step) {
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step);
}

}  // namespace

std::unique_ptr<VNCProtocol> VNCProtocol::create(std::shared_ptr<SkiffScreen> screen,
                                                 std::shared_ptr<NetworkConnection> connection,
                                                 std::shared_ptr<platform::plist::Dictionary> settings,
                                                 EngineApplication& application) {
    std::unique_ptr<VNCProtocol> engine(
        new VNCProtocol(std::move(screen), std::move(connection), std::move(settings), application));
    // The constructor cannot report failure, so create returns null when an inflate stream fails
    // to initialise.
    if (!engine->initialiseInflateStreams()) return nullptr;
    return engine;
}

// screen_ is read through screenObject_, and client_ through networkConnection_, after both were
// moved in. This works only if those two are declared before screen_ and client_, because members
// initialise in declaration order.
VNCProtocol::VNCProtocol(std::shared_ptr<SkiffScreen> screen, std::shared_ptr<NetworkConnection> connection,
                         std::shared_ptr<platform::plist::Dictionary> settings, EngineApplication& application)
    : settingsDictionary_(std::move(settings)),
      screenObject_(std::move(screen)),
      screen_(screenObject_->screenstruct()),
      networkConnection_(std::move(connection)),
      client_(networkConnection_->clientstruct()),
      application_(application),
      stepDeadline_(&stepEndFromNow) {}

VNCProtocol::~VNCProtocol() {
    // The observation goes first so that no screen-change callback reaches an object being torn
    // down. The connection is dropped before the join.
    screenChangeObservation_.reset();
    if (backgroundThread_.joinable()) {
        networkConnection_->disconnect();
        backgroundThread_.join();
    }
}

bool VNCProtocol::initialiseInflateStreams() {
    if (!protocol_.zstream.initialise()) {
        ENGINE_LOG("Error initializing Zlib");
        return false;
    }
    for (int stream = 0; stream < static_cast<int>(protocol_.tightstream.size()); ++stream) {
        if (!protocol_.tightstream[static_cast<std::size_t>(stream)].initialise()) {
            ENGINE_LOG("Error initializing tightstream %d", stream);
            return false;
        }
    }
    screenChangeObservation_ = platform::ObserverRegistration(
        platform::NotificationCenter::defaultCenter(), QBXScreenDidChangeNotification, screenObject_.get(),
        [this](const platform::Notification&) { screenDidChange(); });
    return true;
}

// Runs on the thread that resized the framebuffer, the one that also uses the buffers.
void VNCProtocol::screenDidChange() {
    // A memorysize of 8294400 gives an inflate buffer of 8302592 bytes; the receive buffer is
    // chunkSize plus the same slack.
    replaceBuffers(ServerMessageReader::chunkSize + bufferSlack, screen_->memorysize + bufferSlack);
    protocol_.cfBitmapContext = BitmapContext{screen_->localmemory, screen_->width.load(), screen_->height.load(),
                                              screen_->bytesperrow.load(), screen_->bytesperpixel.load()};
}

// The receive buffer starts with room for one chunk and grows when a message needs more; the
// inflate buffer holds a whole framebuffer. When either cannot be had, neither is kept and the
// caller of the resize ends the connection.
void VNCProtocol::replaceBuffers(std::uint32_t receiveSize, std::uint32_t inflateSize) {
    // calloc gives zeroed memory, and each reset releases the previous buffer.
    protocol_.receivebuffer.reset(static_cast<std::uint8_t*>(std::calloc(receiveSize, 1)));
    protocol_.zlibbuffer.reset(static_cast<std::uint8_t*>(std::calloc(inflateSize, 1)));
    buffersMissing_ = !protocol_.receivebuffer || !protocol_.zlibbuffer;
    if (buffersMissing_) {
        ENGINE_LOG("Could not allocate receive buffers of %u and %u bytes", receiveSize, inflateSize);
        protocol_.receivebuffer.reset();
        protocol_.zlibbuffer.reset();
        receiveSize = 0;
        inflateSize = 0;
    }
    // On failure the sizes become 0, so they agree with the null buffers.
    protocol_.receivebuffersize = receiveSize;
    protocol_.zlibbuffersize = inflateSize;
}

void VNCProtocol::startUpdateThread() {
    backgroundThreadLock_.lock();
    // The condition becomes 1 before the thread exists. If starting it throws, the condition goes
    // back to 0 so waitForUpdateThreadEnd does not wait forever.
    backgroundThreadLock_.unlockWithCondition(1);
    try {
        backgroundThread_ = std::thread(&VNCProtocol::backgroundupdateloop, this);
    } catch (...) {
        backgroundThreadLock_.lock();
        backgroundThreadLock_.unlockWithCondition(0);
        throw;
    }
    // The thread sets 2 as it starts, or already 0 when the connection was gone by then.
    constexpr auto lookAgain = std::chrono::milliseconds(100);
    // Each try waits at most 100 ms. When a try fails and the condition is no longer 1, the
    // function returns without holding the lock.
    while (!backgroundThreadLock_.tryLockWhenCondition(2, std::chrono::steady_clock::now() + lookAgain)) {
        if (backgroundThreadLock_.condition() != 1) return;
    }
    backgroundThreadLock_.unlock();
}

void VNCProtocol::waitForUpdateThreadEnd() {
    backgroundThreadLock_.lockWhenCondition(0);
    backgroundThreadLock_.unlock();
    if (backgroundThread_.joinable()) backgroundThread_.join();
}

bool VNCProtocol::readExactly(void* buffer, std::int32_t size) {
    // The client helpers report success as 1; any other result gives false.
    return readExactlyFromClient(client_, buffer, size) == 1;
}

bool VNCProtocol::writeAll(const void* data, std::int32_t size) {
    return writeToClient(client_, data, size) == 1;
}

// The whole framebuffer from (0, 0).
std::array<std::uint8_t, 10> VNCProtocol::framebufferUpdateRequest(bool incremental, std::uint16_t width,
                                                                   std::uint16_t height) {
    // Ten bytes: type, incremental flag, x and y of 0, then width and height with the high byte
    // first. A width of 1280 is sent as 5, 0.
    return {3,
            static_cast<std::uint8_t>(incremental ? 1 : 0),
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(height)};
}

bool VNCProtocol::writeFramebufferUpdateRequest(bool incremental, std::uint16_t width, std::uint16_t height) {
    const auto request = framebufferUpdateRequest(incremental, width, height);
    return writeAll(request.data(), static_cast<std::int32_t>(request.size()));
}

void VNCProtocol::failWithLabel(std::string_view label, std::string_view method, int line) const {
    throw QBXConnectionException(formattedText("\t(%08x.%04d)%.*s %.*s", engineLogAddress(this), line,
                                               static_cast<int>(method.size()), method.data(),
                                               static_cast<int>(label.size()), label.data()));
}

}  // namespace teleskiff
