/*
 * Runs work on the application object's thread: inline when already there, otherwise queued to
 * that object's event loop.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace platform {

bool isMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void runOnMain(std::function<void()> work, bool wait) {
    if (isMainThread()) {
        work();
        return;
    }
    // A blocking delivery called from the main thread would deadlock; the inline branch above
    // prevents that.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work),
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

}  // namespace platform
