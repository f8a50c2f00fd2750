/*
 * A test double for the progress window that records the title, the counts and the names shown, so
 * a test can check what an operation reported. initProcStatus starts a fresh record, each
 * updateProcStatus adds to it, and closeProcStatus marks how it ended.
 */
#pragma once

#include "ProgressPresenter.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cinebrook::testing {

// Keeps what an operation reported of its progress, as the progress window would show it.
class RecordingProgressPresenter : public ProgressPresenter {
public:
    void initProcStatus(const QString& title, const QString& targetName, int procCount, int totalCount) override {
        title_ = title;
        procCount_ = procCount;
        totalCount_ = totalCount;
        // Starts the list anew. An empty first name is not recorded, but later updates append
        // every name, empty or not.
        targetNames_ = targetName.isEmpty() ? QStringList() : QStringList{targetName};
        // A new run counts as not yet closed.
        closedAfterDelay_.reset();
    }
    void updateProcStatus(int procCount, const QString& targetName) override {
        procCount_ = procCount;
        targetNames_.append(targetName);
    }
    void closeProcStatus(bool afterDelay) override { closedAfterDelay_ = afterDelay; }

    const QString& title() const { return title_; }
    int procCount() const { return procCount_; }
    int totalCount() const { return totalCount_; }
    const QStringList& targetNames() const { return targetNames_; }  // in the order shown
    // Empty until closeProcStatus is called; after that, whether the window closed after a delay.
    std::optional<bool> closedAfterDelay() const { return closedAfterDelay_; }

private:
    QString title_;
    int procCount_ = 0;
    int totalCount_ = 0;
    QStringList targetNames_;
    std::optional<bool> closedAfterDelay_;
};

}  // namespace cinebrook::testing
