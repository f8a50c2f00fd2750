#include "ViewProcStatus.h"

#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace {

const QString frameKey = QStringLiteral("rectWindowProc");

// The bar runs in steps fine enough that a 0.0 to 1.0 fraction shows without visible rounding.
constexpr int barSteps = 1000;
constexpr int windowWidth = 420;

}  // namespace

ViewProcStatus::ViewProcStatus(QObject* parent) : QObject(parent), procStatusWindow_(std::make_unique<QWidget>()) {
    buildWindow();
    closeTimer_.setSingleShot(true);
    closeTimer_.setInterval(closeDelayMilliseconds);
    // A QTimer also fires inside nested event loops, so the close happens while a modal
    // alert (such as the summary after an import) is on screen.
    connect(&closeTimer_, &QTimer::timeout, this, &ViewProcStatus::closeProcStatusWindow);
    procStatusWindow_->installEventFilter(this);
}

ViewProcStatus::~ViewProcStatus() { procStatusWindow_->removeEventFilter(this); }

void ViewProcStatus::buildWindow() {
    QWidget& window = *procStatusWindow_;
    window.setObjectName(QStringLiteral("procStatusWindow"));
    // A tool window above the others, so it stays visible over the main window while the
    // work runs.
    window.setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    txtTargetName_ = new QLabel(&window);
    txtTargetName_->setObjectName(QStringLiteral("txtTargetName"));
    txtTargetName_->setTextFormat(Qt::PlainText);
    progProcStatus_ = new QProgressBar(&window);
    progProcStatus_->setObjectName(QStringLiteral("progProcStatus"));
    progProcStatus_->setRange(0, barSteps);
    progProcStatus_->setValue(0);
    progProcStatus_->setTextVisible(false);
    txtProcStatus_ = new QLabel(&window);
    txtProcStatus_->setObjectName(QStringLiteral("txtProcStatus"));
    txtProcStatus_->setTextFormat(Qt::PlainText);
    txtProcStatus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* column = new QVBoxLayout(&window);
    column->addWidget(txtTargetName_);
    column->addWidget(progProcStatus_);
    column->addWidget(txtProcStatus_);
    window.setFixedWidth(windowWidth);
    window.adjustSize();
    centreWindow();
}

// The stored frame is only written: the window always opens in the middle of the screen.
void ViewProcStatus::centreWindow() {
    QWidget& window = *procStatusWindow_;
    QScreen* screen = window.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window.move(area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2);
}

void ViewProcStatus::initProcStatus(const QString& title, const QString& targetName, int procCount, int totalCount) {
    setTotalCount(totalCount);
    clearCloseTimer();
    updateProcStatus(procCount, targetName);
    procStatusWindow_->setWindowTitle(title);
    openProcStatusWindow();
}

void ViewProcStatus::updateProcStatus(int procCount, const QString& targetName) {
    if (totalCount_ >= 1) {
        txtProcStatus_->setText(QStringLiteral("%1 of %2").arg(procCount).arg(totalCount_));
        const double fraction = static_cast<double>(procCount) / totalCount_;
        progProcStatus_->setValue(std::clamp(static_cast<int>(std::lround(fraction * barSteps)), 0, barSteps));
    } else {
        txtProcStatus_->clear();
        progProcStatus_->setValue(0);
    }
    txtTargetName_->setText(targetName);
    progProcStatus_->repaint();
    txtTargetName_->repaint();
    txtProcStatus_->repaint();
}

void ViewProcStatus::closeProcStatus(bool afterDelay) {
    if (afterDelay) closeProcStatusWindowWithTimer();
    else closeProcStatusWindow();
}

void ViewProcStatus::openProcStatusWindow() {
    QWidget& window = *procStatusWindow_;
    if (!window.isVisible()) centreWindow();
    window.show();
    window.raise();
    window.activateWindow();
    waitUntilDrawn();
}

// Qt draws a newly shown window only once it has handled the window's expose event, and the
// windows a closed question uncovered only once it has handled theirs; the work that follows
// keeps the thread from the event loop, so every redraw of the run would be dropped. Until
// the window is exposed (or a window manager that never maps it has had its time), the
// window system's events are handled here, but no input: a click or a key waits for the end
// of the work, so no other command starts in the middle of it.
void ViewProcStatus::waitUntilDrawn() {
    constexpr QEventLoop::ProcessEventsFlags withoutInput = QEventLoop::ExcludeUserInputEvents;
    QCoreApplication::processEvents(withoutInput);
    QWindow* handle = procStatusWindow_->windowHandle();
    if (!handle || handle->isExposed() || exposureWait_) return;
    QEventLoop wait;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &wait, &QEventLoop::quit);
    deadline.start(exposureWaitMilliseconds);
    handle->installEventFilter(this);
    exposureWait_ = &wait;
    wait.exec(withoutInput);
    exposureWait_ = nullptr;
    handle->removeEventFilter(this);
}

void ViewProcStatus::closeProcStatusWindow() {
    if (procStatusWindow_->isVisible()) procStatusWindow_->close();
}

void ViewProcStatus::closeProcStatusWindowWithTimer() { closeTimer_.start(); }

void ViewProcStatus::clearCloseTimer() { closeTimer_.stop(); }

QString ViewProcStatus::countText() const { return txtProcStatus_->text(); }

QString ViewProcStatus::targetNameText() const { return txtTargetName_->text(); }

double ViewProcStatus::progressValue() const {
    return static_cast<double>(progProcStatus_->value()) / barSteps;
}

// Every way the window closes (the timer, code, the user) passes here, and so does the expose
// event the work waits for.
bool ViewProcStatus::eventFilter(QObject* watched, QEvent* event) {
    const QWindow* handle = procStatusWindow_->windowHandle();
    if (exposureWait_ && watched == handle && event->type() == QEvent::Expose && handle->isExposed()) exposureWait_->quit();
    if (watched == procStatusWindow_.get() && event->type() == QEvent::Close && procStatusWindow_->isVisible()) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void ViewProcStatus::windowWillClose() {
    clearCloseTimer();
    userDefaultsExtension_::saveWindowRect(procStatusWindow_.get(), frameKey);
}

}  // namespace cinebrook
