/*
 * Implements Avahi's main-loop function table on Qt: each watch is a pair of socket notifiers and
 * each timeout a single-shot timer, all parented to the poll's owner object, which is reached
 * through the table's userdata. Avahi calls the table to make, update and free them, and the
 * notifiers and timers call back into Avahi from the event loop. Avahi may free a watch or timeout
 * from inside its own callback, so each one counts its running callbacks and carries a freed flag.
 * The struct is deleted only once the last running callback returns, and its Qt objects are
 * retired rather than deleted at once.
 */
#include "QtAvahiPoll.h"

#include <avahi-common/timeval.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>

using platform::bonjour::QtAvahiPoll;

// Avahi declares these two and leaves their contents to the main loop that provides them.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    // What woke the callback now running; Avahi asks for it from inside.
    AvahiWatchEvent happened{};
    // Callbacks of this watch now on the stack; while above zero, watchFree only marks the watch
    // freed and runWatch deletes it afterwards.
    int runningCallbacks = 0;
    bool freed = false;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    QTimer* timer = nullptr;
    int runningCallbacks = 0;
    bool freed = false;
};

namespace {

// The userdata is the poll's owner_ object, set in the constructor; every notifier and timer is
// parented to it, so Qt deletes any still alive along with the poll.
QObject& ownerOf(const AvahiPoll* api) { return *static_cast<QObject*>(api->userdata); }

// A notifier or timer may be the sender of the signal now being delivered: it is disconnected
// and switched off at once, and deleted once control is back in the event loop.
void retire(QObject* object) {
    if (object == nullptr) return;
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    if (auto* notifier = qobject_cast<QSocketNotifier*>(object)) notifier->setEnabled(false);
    if (auto* timer = qobject_cast<QTimer*>(object)) timer->stop();
    object->deleteLater();
}

// Records the event for watchGetEvents, runs Avahi's callback, then clears it; if the callback
// freed the watch, the struct is deleted here and is not touched after.
void runWatch(AvahiWatch* watch, AvahiWatchEvent event) {
    watch->happened = event;
    ++watch->runningCallbacks;
    watch->callback(watch, watch->fd, event, watch->userdata);
    --watch->runningCallbacks;
    watch->happened = AvahiWatchEvent{};
    if (watch->freed && watch->runningCallbacks == 0) delete watch;
}

void watchUpdate(AvahiWatch* watch, AvahiWatchEvent events) {
    // Only the notifiers for the asked events are enabled; asking for AVAHI_WATCH_IN alone leaves
    // the write notifier disabled, so a socket that stays writable does not keep waking the
    // callback.
    watch->readable->setEnabled((events & AVAHI_WATCH_IN) != 0);
    watch->writable->setEnabled((events & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void* userdata) {
    auto* watch = new AvahiWatch{.fd = fd, .callback = callback, .userdata = userdata};
    QObject& owner = ownerOf(api);
    // Errors and hang-ups wake a read notifier too: the callback then reads and sees them.
    watch->readable = new QSocketNotifier(fd, QSocketNotifier::Read, &owner);
    watch->writable = new QSocketNotifier(fd, QSocketNotifier::Write, &owner);
    // The lambdas hold the raw watch; retire disconnects them before the watch can be deleted, so
    // they never run on a freed watch.
    QObject::connect(watch->readable, &QSocketNotifier::activated, [watch] { runWatch(watch, AVAHI_WATCH_IN); });
    QObject::connect(watch->writable, &QSocketNotifier::activated, [watch] { runWatch(watch, AVAHI_WATCH_OUT); });
    watchUpdate(watch, events);
    return watch;
}

// Outside a callback this gives no events, since runWatch clears the field after each call.
AvahiWatchEvent watchGetEvents(AvahiWatch* watch) { return watch->happened; }

void watchFree(AvahiWatch* watch) {
    retire(watch->readable);
    retire(watch->writable);
    watch->readable = watch->writable = nullptr;
    watch->freed = true;
    // When a callback is running, runWatch deletes the struct after it returns instead.
    if (watch->runningCallbacks == 0) delete watch;
}

// Avahi gives wake-up times on the wall clock.
void timeoutUpdate(AvahiTimeout* timeout, const struct timeval* when) {
    // A null time disarms the timeout without freeing it; a later update can arm it again.
    if (when == nullptr) {
        timeout->timer->stop();
        return;
    }
    // avahi_age gives the microseconds elapsed since `when`, so its negation is the time left; a
    // time already past is clamped to zero below.
    const AvahiUsec untilThen = -avahi_age(when);
    const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(std::max<AvahiUsec>(untilThen, 0)) + std::chrono::microseconds(999));
    timeout->timer->start(delay);
}

void runTimeout(AvahiTimeout* timeout) {
    ++timeout->runningCallbacks;
    timeout->callback(timeout, timeout->userdata);
    --timeout->runningCallbacks;
    if (timeout->freed && timeout->runningCallbacks == 0) delete timeout;
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* when, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* timeout = new AvahiTimeout{.callback = callback, .userdata = userdata};
    timeout->timer = new QTimer(&ownerOf(api));
    // Single shot: it fires once per arming, and Avahi arms it again through timeoutUpdate when it
    // wants another wake-up.
    timeout->timer->setSingleShot(true);
    timeout->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timeout->timer, &QTimer::timeout, [timeout] { runTimeout(timeout); });
    timeoutUpdate(timeout, when);
    return timeout;
}

void timeoutFree(AvahiTimeout* timeout) {
    retire(timeout->timer);
    timeout->timer = nullptr;
    timeout->freed = true;
    // A timeout freed from inside its own callback is deleted by runTimeout once that returns.
    if (timeout->runningCallbacks == 0) delete timeout;
}

}  // namespace

namespace platform::bonjour {

QtAvahiPoll::QtAvahiPoll() {
    api_.userdata = &owner_;
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

// Destroying owner_ deletes every notifier and timer still parented to it, but the AvahiWatch and
// AvahiTimeout structs go only through watchFree and timeoutFree.
QtAvahiPoll::~QtAvahiPoll() = default;

}  // namespace platform::bonjour
