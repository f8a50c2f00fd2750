#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace cinebrook::testing {

// Waits in the running modal loop for a modal widget of type W to be shown, then acts on
// it once: the way a test clicks a real dialog that exec() is blocking on.
template <typename W>
std::unique_ptr<QTimer> actOnModal(std::function<void(W&)> action) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* poller = timer.get();
    QObject::connect(poller, &QTimer::timeout, poller, [poller, action = std::move(action)] {
        W* shown = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible()) return;
        poller->stop();
        action(*shown);
    });
    timer->start();
    return timer;
}

}  // namespace cinebrook::testing
