#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace cinebrook {

// Nothing keeps a windowless process alive on Linux, so closing the last shown window is
// quitting, whichever window it is: the watcher runs the quit sequence when such a window is
// about to close, and a quit that is cancelled keeps that window open. Windows and dialogs
// count as shown; tool windows (the progress window, which closes by itself) do not. Only
// windows close this way: a dialog closing never quits. Watches every window of the
// application for its own life. Main thread only.
class LastWindowCloseWatcher : public QObject {
public:
    // quitSequence: true when the program goes, false when the quit was cancelled.
    explicit LastWindowCloseWatcher(std::function<bool()> quitSequence, QObject* parent = nullptr);
    ~LastWindowCloseWatcher() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool countsAsShown(const QWidget& window);
    static bool isLastShownWindow(const QWidget& window);

    std::function<bool()> quitSequence_;
};

}  // namespace cinebrook
