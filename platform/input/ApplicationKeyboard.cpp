#include "ApplicationKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/XKBlib.h>
#include <QObject>
#include <QPointer>

namespace platform {

namespace {

// Lives as a child of the application object, which outlives every window and event.
class KeyboardWatcher : public QObject, public QAbstractNativeEventFilter {
public:
    explicit KeyboardWatcher(QNativeInterface::QX11Application& x11)
        : QObject(QCoreApplication::instance()), layout_(x11.connection()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        // A held key then sends presses alone, no release before each: Qt guesses repeats by
        // looking for the next press among the events already read, which misses under load.
        if (x11.display() != nullptr) XkbSetDetectableAutoRepeat(x11.display(), True, nullptr);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t") layout_.noteEvent(message);
        return false;  // Qt handles every event as usual
    }

    KeyboardLayout& layout() { return layout_; }

private:
    KeyboardLayout layout_;
};

QPointer<KeyboardWatcher> applicationWatcher;

}  // namespace

KeyboardLayout* ApplicationKeyboard::layout() {
    if (!applicationWatcher) {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (x11 == nullptr) return nullptr;
        applicationWatcher = new KeyboardWatcher(*x11);
    }
    return &applicationWatcher->layout();
}

}  // namespace platform
