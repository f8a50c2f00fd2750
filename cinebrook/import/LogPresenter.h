#pragma once

#include <QString>

namespace cinebrook {

// Shows the lines an operation collected (the files an import skipped, the thumbnails that
// could not be made) under a title. The program shows the log window; tests record.
class LogPresenter {
public:
    virtual ~LogPresenter() = default;

    virtual void presentLog(const QString& title, const QString& logString) = 0;
};

}  // namespace cinebrook
