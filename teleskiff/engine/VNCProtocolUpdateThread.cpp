// The update thread: the connection's only writer once the handshake is over. It sends queued
// client messages the moment they arrive and asks for an incremental update of the whole
// framebuffer at the end of every step in which the server sent data, otherwise every 61 steps.

#include "VNCProtocol.h"

#include "ClientSocketIO.h"
#include "EngineLog.h"
#include "NetworkConnection.h"
#include "SkiffScreen.h"

#include <exception>
#include <mutex>
#include <variant>

namespace teleskiff {

namespace {

// A request every 61st step when the server is silent: the counter runs from 60 to 0 and the
// step that finds it at 0 sends.
constexpr std::uint16_t idleStepsBeforeRequest = 60;

}  // namespace

void VNCProtocol::backgroundupdateloop() {
    backgroundThreadLock_.lock();
    backgroundThreadLock_.unlockWithCondition(2);
    try {
        const std::chrono::duration<double> step = serverispanelcast_ ? panelcastUpdateStep : updateStep;
        if (client_->connectionstatus.load() == ConnectionStatus::connected) runUpdateSteps(step);
    } catch (const std::exception& failure) {
        ENGINE_LOG("Update thread stopped: %s", failure.what());
        networkConnection_->disconnect();
    } catch (...) {
        ENGINE_LOG("Update thread stopped");
        networkConnection_->disconnect();
    }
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
    const std::shared_ptr<MTQueue>& queue = client_->connectionWriteQueue;
    while (std::optional<MTQueue::Object> object = queue->popBeforeDate(deadline)) {
        const auto* message = std::get_if<std::vector<std::uint8_t>>(&*object);
        if (message == nullptr) return;
        if (!writeAll(message->data(), static_cast<std::int32_t>(message->size()))) {
            networkConnection_->disconnect();
            return;
        }
    }
}

void VNCProtocol::requestUpdateWhenDue(std::uint16_t& idleSteps) {
    const bool due = idleSteps == 0 || clienthassenddata_.load(std::memory_order_relaxed) != 0;
    if (!due || client_->connectionstatus.load() != ConnectionStatus::connected) {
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
    if (!writeFramebufferUpdateRequest(true, width, height)) networkConnection_->disconnect();
    clienthassenddata_.store(0, std::memory_order_relaxed);
    idleSteps = idleStepsBeforeRequest;
}

// The read loop waits for this before it returns.
void VNCProtocol::signalUpdateThreadEnded() {
    backgroundThreadLock_.lock();
    backgroundThreadLock_.unlockWithCondition(0);
}

}  // namespace teleskiff
