#pragma once

#include <QString>

namespace cinebrook {

// Shows how far a long operation has got: a title and a total, then "n of total" with the
// name of the item at hand, then the end. Every step is reported on the main thread (an
// import's files are worked on by workers, each reported as it is done), so a presenter shows
// each step at once. The program shows the progress window; tests record.
class ProgressPresenter {
public:
    virtual ~ProgressPresenter() = default;

    virtual void initProcStatus(const QString& title, const QString& targetName, int procCount, int totalCount) = 0;
    virtual void updateProcStatus(int procCount, const QString& targetName) = 0;
    virtual void closeProcStatus(bool afterDelay) = 0;  // true: a little later; false: now
};

}  // namespace cinebrook
