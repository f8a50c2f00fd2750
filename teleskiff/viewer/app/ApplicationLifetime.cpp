#include "ApplicationLifetime.h"

#include "ConnectionController.h"
#include "LiveConnectionControllers.h"
#include "NotificationCenter.h"
#include "SkiffWindowList.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace teleskiff {

ApplicationLifetime::ApplicationLifetime(QWidget& hostListWindow)
    : hostListWindow_(hostListWindow), quitOnLastWindowClosedBefore_(QGuiApplication::quitOnLastWindowClosed()) {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // On the application: it sees the quit request as well as the host list's events.
    qApp->installEventFilter(this);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { eventLoopEnded_ = true; });
    // Both are looked at once the event loop is free: a window closing, and a connection's
    // clean-up, are still under way when they tell of it.
    connect(&SkiffWindowList::shared(), &SkiffWindowList::changed, this,
            [this] { QTimer::singleShot(0, this, [this] { showHostListWhenNothingIsOpen(); }); });
    connectionEnded_ = platform::ObserverRegistration(
        platform::NotificationCenter::defaultCenter(), ConnectionController::QBXConnectionDidEndNotification, nullptr,
        [this](const platform::Notification&) {
            QMetaObject::invokeMethod(this, [this] { showHostListWhenNothingIsOpen(); }, Qt::QueuedConnection);
        });
}

ApplicationLifetime::~ApplicationLifetime() {
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosedBefore_);
}

bool ApplicationLifetime::connectionsOpen() {
    return !SkiffWindowList::shared().windows().empty() || LiveConnectionControllers::count() > 0;
}

bool ApplicationLifetime::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::Quit) quitAsked();
    if (watched == &hostListWindow_) {
        // Looked at afterwards: the window may still refuse to close.
        if (event->type() == QEvent::Close) QTimer::singleShot(0, this, [this] { hostListClosed(); });
        if (event->type() == QEvent::Show) hostListClosed_ = false;
    }
    return QObject::eventFilter(watched, event);
}

// Quitting closes every window first, the host list among them, and neither may bring the other
// back. Should a window refuse to close, the event loop goes on and so does the program.
void ApplicationLifetime::quitAsked() {
    quitAsked_ = true;
    QTimer::singleShot(0, this, [this] {
        quitAsked_ = false;
        showHostListWhenNothingIsOpen();
    });
}

// Closed by a quit as well: should that quit not go through, the host list still comes back.
void ApplicationLifetime::hostListClosed() {
    if (hostListWindow_.isVisible()) return;
    hostListClosed_ = true;
    if (!ending() && !connectionsOpen()) QCoreApplication::quit();
}

// Only a host list the user closed: one not shown yet is the program's own business.
void ApplicationLifetime::showHostListWhenNothingIsOpen() {
    if (ending() || !hostListClosed_ || hostListWindow_.isVisible() || connectionsOpen()) return;
    hostListWindow_.show();
    hostListWindow_.raise();
    hostListWindow_.activateWindow();
}

}  // namespace teleskiff
