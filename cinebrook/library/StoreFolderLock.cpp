/*
 * Opens the store folder and takes an exclusive flock on it without waiting, keeping the
 * descriptor open for as long as the lock should last.
 */
#include "StoreFolderLock.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cinebrook {

StoreFolderLock::StoreFolderLock(const QString& folder) {
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    const int descriptor = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        failure_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means the lock is taken elsewhere; any other error keeps the system's
        // message.
        failure_ = errno == EWOULDBLOCK ? QStringLiteral("another process holds it")
                                        : QString::fromLocal8Bit(std::strerror(errno));
        ::close(descriptor);
        return;
    }
    // The descriptor is stored only once the lock is taken, so isHeld reports the lock; closing it
    // in the destructor releases the lock.
    descriptor_ = descriptor;
}

StoreFolderLock::~StoreFolderLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace cinebrook
