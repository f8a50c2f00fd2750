#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace cinebrook {

// SIGTERM, SIGINT and SIGHUP (the session ending) run the quit sequence on the main thread,
// as the Quit command does, so unsaved changes are saved. A second signal while that
// sequence runs, or after it let the program go, ends the process at once. One per process;
// the signals get their default actions back when it goes.
class QuitSignalHandler : public QObject {
public:
    // quitSequence: true when the program goes, false when the quit was cancelled (a later
    // signal then runs it again).
    explicit QuitSignalHandler(std::function<bool()> quitSequence, QObject* parent = nullptr);
    ~QuitSignalHandler() override;
    QuitSignalHandler(const QuitSignalHandler&) = delete;
    QuitSignalHandler& operator=(const QuitSignalHandler&) = delete;

private:
    static void onSignal(int signalNumber);
    void runQuitSequence();

    std::function<bool()> quitSequence_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace cinebrook
