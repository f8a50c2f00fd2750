#pragma once

#include "ProgressPresenter.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QEventLoop;
class QLabel;
class QProgressBar;
class QWidget;

namespace cinebrook {

// Drives the progress window of every long operation. The work being reported runs on the
// main thread, so each update redraws the window at once instead of waiting for the event
// loop; and when the window opens, the work waits until the window system has let it be
// drawn. Main thread only.
class ViewProcStatus : public QObject, public ProgressPresenter {
    Q_OBJECT
public:
    static constexpr int closeDelayMilliseconds = 1500;
    // The longest the work waits for the window to be shown on screen.
    static constexpr int exposureWaitMilliseconds = 500;

    explicit ViewProcStatus(QObject* parent = nullptr);
    ~ViewProcStatus() override;

    void initProcStatus(const QString& title, const QString& targetName, int procCount, int totalCount) override;
    void updateProcStatus(int procCount, const QString& targetName) override;
    void closeProcStatus(bool afterDelay) override;  // true: close closeDelayMilliseconds later; false: now
    void openProcStatusWindow();
    void closeProcStatusWindow();
    void closeProcStatusWindowWithTimer();
    void clearCloseTimer();

    int totalCount() const { return totalCount_; }
    void setTotalCount(int totalCount) { totalCount_ = totalCount; }

    QWidget* procStatusWindow() { return procStatusWindow_.get(); }
    // What the window shows.
    QString countText() const;
    QString targetNameText() const;
    double progressValue() const;  // 0.0 to 1.0

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void centreWindow();
    void windowWillClose();
    void waitUntilDrawn();

    std::unique_ptr<QWidget> procStatusWindow_;
    QLabel* txtTargetName_ = nullptr;
    QLabel* txtProcStatus_ = nullptr;
    QProgressBar* progProcStatus_ = nullptr;
    int totalCount_ = 0;
    QTimer closeTimer_;
    QEventLoop* exposureWait_ = nullptr;  // while the work waits for the window to be exposed
};

}  // namespace cinebrook
