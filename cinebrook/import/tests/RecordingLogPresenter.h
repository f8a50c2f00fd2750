#pragma once

#include "LogPresenter.h"

#include <QString>

namespace cinebrook::testing {

// Keeps the last log an operation offered, and how many times one was offered.
class RecordingLogPresenter : public LogPresenter {
public:
    void presentLog(const QString& title, const QString& logString) override {
        title_ = title;
        logString_ = logString;
        ++presentCount_;
    }

    const QString& title() const { return title_; }
    const QString& logString() const { return logString_; }
    int presentCount() const { return presentCount_; }

private:
    QString title_;
    QString logString_;
    int presentCount_ = 0;
};

}  // namespace cinebrook::testing
