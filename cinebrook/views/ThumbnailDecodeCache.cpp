#include "ThumbnailDecodeCache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace cinebrook {

namespace {

bool isBundlePath(const QString& path) { return path.startsWith(QLatin1Char(':')); }

// What tells one version of a thumbnail file from another: the file, its time and its size.
QString versionKey(const QString& path) {
    const QFileInfo file(path);
    return QStringLiteral("%1\n%2\n%3").arg(path).arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size());
}

int kilobytesOf(const QIcon& icon) {
    const QList<QSize> sizes = icon.availableSizes();
    qint64 bytes = 0;
    for (const QSize& size : sizes) bytes += 4LL * size.width() * size.height();
    return static_cast<int>(std::max<qint64>(1, bytes / 1024));
}

}  // namespace

ThumbnailDecodeCache& ThumbnailDecodeCache::shared() {
    static QPointer<ThumbnailDecodeCache> instance;
    if (!instance) instance = new ThumbnailDecodeCache(QCoreApplication::instance());
    return *instance;
}

ThumbnailDecodeCache::ThumbnailDecodeCache(QObject* parent) : QObject(parent) {
    workers_.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, maxWorkers));
}

// Queued arrivals for a deleted cache are dropped by Qt; only running decodes must end first.
ThumbnailDecodeCache::~ThumbnailDecodeCache() {
    workers_.clear();
    workers_.waitForDone();
}

std::optional<QIcon> ThumbnailDecodeCache::icon(const QString& path) {
    if (path.isEmpty() || isBundlePath(path)) return QIcon(path);
    const QString key = versionKey(path);
    if (const QIcon* found = decoded_.object(key)) return *found;
    if (!pending_.contains(key)) {
        pending_.insert(key);
        // The cell asked last is the one on screen now: its picture comes first.
        workers_.start(
            [this, key, path] {
                QImageReader reader(path);
                const QImage image = reader.read();
                QMetaObject::invokeMethod(this, [this, key, path, image] { arrive(key, path, image); }, Qt::QueuedConnection);
            },
            ++nextPriority_);
    }
    return std::nullopt;
}

// The icon is made here, on the main thread, the way QIcon(path) makes it from the file, so
// cells draw the very pixmap they drew when they read the file themselves.
void ThumbnailDecodeCache::arrive(const QString& key, const QString& path, const QImage& image) {
    pending_.remove(key);
    auto* icon = new QIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    decoded_.insert(key, icon, kilobytesOf(*icon));
    emit pictureArrived(path);
}

QPixmap ThumbnailDecodeCache::placeholder(QSize size) {
    static QHash<QPair<int, int>, QPixmap> made;
    const QSize side = size.isEmpty() ? QSize(1, 1) : size;
    QPixmap& picture = made[{side.width(), side.height()}];
    if (picture.isNull()) {
        picture = QPixmap(side);
        picture.fill(placeholderColor);
    }
    return picture;
}

}  // namespace cinebrook
