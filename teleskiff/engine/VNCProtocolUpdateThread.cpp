// The update thread: the connection's writer once the handshake is over. It sends queued client
// messages the moment they arrive and asks for an incremental update of the whole framebuffer at
// the end of every step in which the server sent data, at once when the read loop has finished an
// update that changed the framebuffer, otherwise every 61 steps. While it runs on a connection
// without TLS, a message pushed while it is not writing and nothing is queued goes out on the
// pushing thread: a key then costs no wake-up of this thread.

#include "VNCProtocol.h"

#include "ClientSocketIO.h"
#include "EngineLog.h"
#include "NetworkConnection.h"
#include "SkiffScreen.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace teleskiff {

namespace {

// A request every 61st step when the server is silent: the counter runs from 60 to 0 and the
// step that finds it at 0 sends.
constexpr std::uint16_t idleStepsBeforeRequest = 60;

// Put on the write queue by the read loop to end the current step early; like every object that
// is not a message, it is dropped where it ends the step.
constexpr std::string_view requestWakeObjectString = "VNCProtocolRequestWakeObjectString";

MTQueue::ImmediateSend sendWithoutWaiting(client* record) {
    return [record](const std::uint8_t* data, std::size_t size) -> std::ptrdiff_t {
        return writeAvailableToClient(record, data, static_cast<std::int32_t>(std::min<std::size_t>(size, INT32_MAX)));
    };
}

}  // namespace

// One wake-up on the queue at a time: updates that finish while it waits share it.
void VNCProtocol::noteScreenUpdated() {
    noteServerData();
    if (!requestWakeQueued_.exchange(true)) client_->connectionWriteQueue->push(std::string(requestWakeObjectString));
}

void VNCProtocol::backgroundupdateloop() {
    backgroundThreadLock_.lock();
    backgroundThreadLock_.unlockWithCondition(2);
    const std::shared_ptr<MTQueue>& queue = client_->connectionWriteQueue;
    try {
        const std::chrono::duration<double> step = serverispanelcast_ ? panelcastUpdateStep : updateStep;
        if (client_->connectionstatus.load() == ConnectionStatus::connected) {
            if (client_->writeStream == nullptr) queue->setImmediateSend(sendWithoutWaiting(client_));
            runUpdateSteps(step);
        }
    } catch (const std::exception& failure) {
        ENGINE_LOG("Update thread stopped: %s", failure.what());
        networkConnection_->disconnect();
    } catch (...) {
        ENGINE_LOG("Update thread stopped");
        networkConnection_->disconnect();
    }
    // From here on the socket may be closed: nobody writes to it any more.
    queue->setImmediateSend(nullptr);
    signalUpdateThreadEnded();
}

void VNCProtocol::runUpdateSteps(std::chrono::duration<double> step) {
    std::uint16_t idleSteps = idleStepsBeforeRequest;
    do {
        drainWriteQueue(stepDeadline_(step));
        requestUpdateWhenDue(idleSteps);
    } while (client_->connectionstatus.load() == ConnectionStatus::connected);
}

// Until the deadline, or until something other than a message (the end marker that disconnect
// pushes) or a failed write ends the step early.
void VNCProtocol::drainWriteQueue(std::chrono::steady_clock::time_point deadline) {
    MTQueue& queue = *client_->connectionWriteQueue;
    while (queue.waitBeforeDate(deadline)) {
        const QueueDrain drain = writeQueuedMessages(queue);
        // After the writer's turn is given back: disconnecting lets the input managers push.
        if (drain == QueueDrain::writeFailed) networkConnection_->disconnect();
        if (drain != QueueDrain::emptied) return;
    }
}

// The writer's turn is taken before anything is popped, so that no message pushed meanwhile goes
// out on its own ahead of the popped one.
VNCProtocol::QueueDrain VNCProtocol::writeQueuedMessages(MTQueue& queue) {
    const std::unique_lock turn = queue.writerTurn();
    while (std::optional<MTQueue::Object> object = queue.popDoNotBlock()) {
        const auto* message = std::get_if<std::vector<std::uint8_t>>(&*object);
        if (message == nullptr) {
            if (const auto* marker = std::get_if<std::string>(&*object); marker && *marker == requestWakeObjectString)
                requestWakeQueued_.store(false);
            return QueueDrain::stepEnded;
        }
        if (!writeAll(message->data(), static_cast<std::int32_t>(message->size()))) return QueueDrain::writeFailed;
    }
    return QueueDrain::emptied;
}

// The flag is taken before the request goes out: server data noted from then on asks for the
// next request, instead of being cleared unseen once the request is written.
void VNCProtocol::requestUpdateWhenDue(std::uint16_t& idleSteps) {
    if (client_->connectionstatus.load() != ConnectionStatus::connected) return;
    const bool serverSent = clienthassenddata_.exchange(0) != 0;
    if (!serverSent && idleSteps != 0) {
        --idleSteps;
        return;
    }
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    {
        std::lock_guard geometryGuard(screen_->screenlock);
        width = screen_->width;
        height = screen_->height;
    }
    bool written = false;
    {
        const std::unique_lock turn = client_->connectionWriteQueue->writerTurn();
        written = writeFramebufferUpdateRequest(true, width, height);
    }
    if (!written) networkConnection_->disconnect();
    idleSteps = idleStepsBeforeRequest;
}

// The read loop waits for this before it returns.
void VNCProtocol::signalUpdateThreadEnded() {
    backgroundThreadLock_.lock();
    backgroundThreadLock_.unlockWithCondition(0);
}

}  // namespace teleskiff
