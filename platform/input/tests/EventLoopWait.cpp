/*
 * Polls the condition between event-processing rounds of up to 10 ms and 2 ms sleeps, until it
 * holds or a twenty-second steady-clock deadline passes.
 */
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace platform {

bool spinEventLoopUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

}  // namespace platform
