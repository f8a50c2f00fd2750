// The update thread: the connection's only writer once the handshake is over. It sends queued
// client messages the moment they arrive and asks for an incremental update of the whole
// framebuffer at the end of every step in which the server sent data, at once when the read loop
// has finished an update that changed the framebuffer, otherwise every 61 steps.

#include "VNCProtocol.h"

#include "ClientSocketIO.h"
#include "EngineLog.h"
#include "NetworkConnection.h"
#include "SkiffScreen.h"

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

}  // namespace

// One wake-up on the queue at a time: updates that finish while it waits share it.
void VNCProtocol::noteScreenUpdated() {
    noteServerData();
    if (!requestWakeQueued_.exchange(true)) client_->connectionWriteQueue->push(std::string(requestWakeObjectString));
}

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
        if (message == nullptr) {
            if (const auto* marker = std::get_if<std::string>(&*object); marker && *marker == requestWakeObjectString)
                requestWakeQueued_.store(false);
            return;
        }
        if (!writeAll(message->data(), static_cast<std::int32_t>(message->size()))) {
            networkConnection_->disconnect();
            return;
        }
    }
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
    if (!writeFramebufferUpdateRequest(true, width, height)) networkConnection_->disconnect();
    idleSteps = idleStepsBeforeRequest;
}

// The read loop waits for this before it returns.
void VNCProtocol::signalUpdateThreadEnded() {
    backgroundThreadLock_.lock();
    backgroundThreadLock_.unlockWithCondition(0);
}

}  // namespace teleskiff
