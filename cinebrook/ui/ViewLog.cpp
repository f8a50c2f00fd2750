/*
 * Builds the log window once in the constructor, places it at its saved frame and watches it
 * through an event filter. presentLog stores the title and text, and openLogWindow copies both
 * into the view and brings the window forward. Closing a visible window clears the text and saves
 * the frame.
 */
#include "ViewLog.h"

#include "PolishedWindow.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"
#include "WindowCloseKeys.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace cinebrook {

namespace {

const QString frameKey = QStringLiteral("rectWindowLog");

}  // namespace

ViewLog::ViewLog(QObject* parent) : QObject(parent), logWindow_(std::make_unique<QWidget>()) {
    buildWindow();
    userDefaultsExtension_::setWindowRect(logWindow_.get(), frameKey);
    logWindow_->installEventFilter(this);
}

// The window is deleted only after this body runs, so the filter is removed first and its teardown
// cannot call back into this object.
ViewLog::~ViewLog() { logWindow_->removeEventFilter(this); }

void ViewLog::buildWindow() {
    QWidget& window = *logWindow_;
    window.setObjectName(QStringLiteral("logWindow"));
    // File names in the log may contain anything; a plain-text view never reads them as markup.
    txtLogString_ = new QPlainTextEdit(&window);
    txtLogString_->setObjectName(QStringLiteral("txtLogString"));
    txtLogString_->setReadOnly(true);
    txtLogString_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(txtLogString_);
    window.resize(520, 360);
    // Parented to the window, so it is deleted with the window.
    polishedWindow_ = new PolishedWindow(&window);
    WindowCloseKeys::install(window);
}

void ViewLog::presentLog(const QString& title, const QString& logString) {
    setTitle(title);
    setLogString(logString);
    openLogWindow();
}

void ViewLog::openLogWindow() {
    QWidget& window = *logWindow_;
    window.setWindowTitle(title_);
    // The text is copied only here, so setLogString or appendLogString on an open window changes
    // nothing until the window is opened again.
    txtLogString_->setPlainText(logString_);
    window.show();
    window.raise();
    window.activateWindow();
}

QString ViewLog::shownText() const { return txtLogString_->toPlainText(); }

bool ViewLog::eventFilter(QObject* watched, QEvent* event) {
    // Only a close of the visible window clears and saves, so a close event for an already hidden
    // window keeps the stored frame and text; the event is always passed on, never consumed.
    if (watched == logWindow_.get() && event->type() == QEvent::Close && logWindow_->isVisible()) windowWillClose();
    return QObject::eventFilter(watched, event);
}

// The title stays for the next opening; the text belongs to the operation that was shown.
void ViewLog::windowWillClose() {
    txtLogString_->clear();
    logString_.clear();
    userDefaultsExtension_::saveWindowRect(logWindow_.get(), frameKey);
}

}  // namespace cinebrook
