/*
 * Routes quit signals through a socket pair: the signal handler only writes one byte, and a
 * notifier on the read end runs the quit sequence in the event loop. A flag shared by both sides
 * marks a quit under way; it is cleared again only when the sequence reports a cancelled quit.
 */
#include "QuitSignalHandler.h"

#include "Log.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace cinebrook {

namespace {

constexpr std::array<int, 3> quitSignals{SIGTERM, SIGINT, SIGHUP};

// The handler may only write to a descriptor and read lock-free atomics.
std::atomic<int> signalWriteEnd{-1};
std::atomic<bool> quitUnderWay{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

int signalReadEnd = -1;

void setHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : quitSignals) ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

QuitSignalHandler::QuitSignalHandler(std::function<bool()> quitSequence, QObject* parent)
    : QObject(parent), quitSequence_(std::move(quitSequence)) {
    int ends[2];
    // Non-blocking ends keep the handler from stalling on a full buffer and let the drain loop
    // stop when empty; on failure no handler is installed and signals keep their defaults.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        platform::logMessage("Signals cannot quit Cinebrook cleanly: %s", std::strerror(errno));
        return;
    }
    signalReadEnd = ends[0];
    signalWriteEnd = ends[1];
    quitUnderWay = false;
    notifier_ = std::make_unique<QSocketNotifier>(signalReadEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { runQuitSequence(); });
    setHandler(&QuitSignalHandler::onSignal);
}

QuitSignalHandler::~QuitSignalHandler() {
    if (!notifier_) return;
    // Default actions return before the descriptors close, so no handler writes to a closed
    // descriptor.
    setHandler(SIG_DFL);
    notifier_.reset();
    ::close(signalWriteEnd.exchange(-1));
    ::close(signalReadEnd);
    signalReadEnd = -1;
}

void QuitSignalHandler::onSignal(int signalNumber) {
    if (quitUnderWay.exchange(true)) ::_exit(128 + signalNumber);
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t sent = ::write(signalWriteEnd, &byte, 1);
}

void QuitSignalHandler::runQuitSequence() {
    char received[16];
    // Drains every pending byte, so several quick signals cause one run and the notifier does not
    // fire again.
    while (::read(signalReadEnd, received, sizeof received) > 0) {
    }
    if (!quitSequence_()) quitUnderWay = false;
}

}  // namespace cinebrook
