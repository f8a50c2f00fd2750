#pragma once

#include <QString>

namespace cinebrook {

// An advisory lock (flock) on the store folder, so that one process at a time owns the
// catalogue: two programs saving one store would silently undo each other's changes. Taken
// without waiting when made (the folder is made first when missing) and held for the
// object's life; the system lets it go when the process ends, however it ends.
class StoreFolderLock {
public:
    explicit StoreFolderLock(const QString& folder);
    ~StoreFolderLock();
    StoreFolderLock(const StoreFolderLock&) = delete;
    StoreFolderLock& operator=(const StoreFolderLock&) = delete;

    // False when another process holds the lock, or the folder cannot be made or opened.
    bool isHeld() const { return descriptor_ >= 0; }
    // Why the lock is not held; empty when it is.
    const QString& failure() const { return failure_; }

private:
    int descriptor_ = -1;
    QString failure_;
};

}  // namespace cinebrook
