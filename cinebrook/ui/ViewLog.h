#pragma once

#include "LogPresenter.h"

#include <QObject>
#include <QString>

#include <memory>

class QPlainTextEdit;
class QWidget;

namespace cinebrook {

class PolishedWindow;

// Drives the log window: one read-only text view showing the lines an operation collected
// (skipped files of an import, failed thumbnails). The caller sets the title and the text,
// then opens the window; closing it forgets the text. Main thread only.
class ViewLog : public QObject, public LogPresenter {
    Q_OBJECT
public:
    explicit ViewLog(QObject* parent = nullptr);
    ~ViewLog() override;

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void setLogString(const QString& logString) { logString_ = logString; }
    QString logString() const { return logString_; }
    void appendLogString(const QString& text) { logString_ += text; }

    void openLogWindow();
    // Sets the title and the text, then opens the window.
    void presentLog(const QString& title, const QString& logString) override;

    QWidget* logWindow() { return logWindow_.get(); }
    PolishedWindow& polishedWindow() const { return *polishedWindow_; }
    QString shownText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void windowWillClose();

    std::unique_ptr<QWidget> logWindow_;
    QPlainTextEdit* txtLogString_ = nullptr;
    PolishedWindow* polishedWindow_ = nullptr;  // owned by the window
    QString title_;
    QString logString_;
};

}  // namespace cinebrook
