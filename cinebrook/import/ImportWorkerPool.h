#pragma once

#include <QThreadPool>

#include <functional>

namespace cinebrook {

// The worker threads of imports and thumbnail runs: one per core the process may run on (its
// CPU affinity, so a process pinned to two cores gets two workers). The per-file work runs on
// the workers while everything that touches records, windows or preferences stays on the
// calling (main) thread, in file order.
class ImportWorkerPool {
public:
    static ImportWorkerPool& shared();

    ImportWorkerPool();
    ImportWorkerPool(const ImportWorkerPool&) = delete;
    ImportWorkerPool& operator=(const ImportWorkerPool&) = delete;

    // The cores this process may run on, at least 1.
    static int availableCores();

    int threadCount() const { return threadCount_; }
    // 0 runs every job on the calling thread, one after another: the single-threaded run the
    // threaded one is compared with.
    void setThreadCount(int count);

    // Told on the calling thread of every job as it finishes, in the order they finish, with how
    // many have finished so far: a progress display follows the work itself, not the ordered
    // deliveries that may wait for one slow file.
    using Progressed = std::function<void(int finishedCount, int lastFinishedIndex)>;

    // Runs work(index) for every index below count on the workers, and deliver(index) on the
    // calling thread in index order, each as soon as its work and all before it are done. While
    // it waits the calling thread handles its events but no user input: windows repaint and
    // timers fire, yet no command starts in the middle of the run. work must touch nothing the
    // calling thread uses.
    void runInOrder(int count, const std::function<void(int)>& work, const std::function<void(int)>& deliver,
                    const Progressed& progressed = {});

private:
    void runOnCallingThread(int count, const std::function<void(int)>& work, const std::function<void(int)>& deliver,
                            const Progressed& progressed);

    QThreadPool pool_;
    int threadCount_ = 1;
};

}  // namespace cinebrook
