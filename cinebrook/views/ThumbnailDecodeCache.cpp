#include "ThumbnailDecodeCache.h"

#include "CellAttributeExtension.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace {

bool isBundlePath(const QString& path) { return path.startsWith(QLatin1Char(':')); }

// What tells one version of a thumbnail file from another: the file, its time and its size.
QString versionKey(const QString& path) {
    const QFileInfo file(path);
    return QStringLiteral("%1\n%2\n%3").arg(path).arg(file.lastModified().toMSecsSinceEpoch()).arg(file.size());
}

// Large enough that no picture is ever shrunk when asked for its own size.
constexpr QSize naturalSizeBound(1 << 14, 1 << 14);

// Painted as a cell painted it on the main thread: the pixmap's own pixels drawn with the same
// hints and clip give the same result from a worker.
QImage cutRounded(const QImage& source, const ThumbnailDecodeCache::Cut& cut) {
    const QSize pixels(static_cast<int>(std::ceil(cut.rectSize.width() * cut.devicePixelRatio)),
                       static_cast<int>(std::ceil(cut.rectSize.height() * cut.devicePixelRatio)));
    QImage made(pixels, QImage::Format_ARGB32_Premultiplied);
    made.setDevicePixelRatio(cut.devicePixelRatio);
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(cellAttributeExtension_::setRoundPathForRect(QRectF(QPointF(0, 0), cut.rectSize), cut.cornerRadius));
    painter.drawImage(QRectF(QPointF(0, 0), cut.imageSize), source, QRectF(source.rect()));
    painter.end();
    return made;
}

int kilobytesOf(QSize pixels) { return static_cast<int>(std::max<qint64>(1, 4LL * pixels.width() * pixels.height() / 1024)); }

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

std::optional<QIcon> ThumbnailDecodeCache::icon(const QString& path, const std::optional<CellFit>& fit) {
    if (path.isEmpty() || isBundlePath(path)) return QIcon(path);
    const QString key = versionKey(path);
    if (const QIcon* found = decoded_.object(key)) return *found;
    if (fit) {
        QList<CellFit>& fits = fitsAsked_[key];
        const auto same = [&fit](const CellFit& asked) {
            return asked.box == fit->box && asked.padding == fit->padding && asked.cornerRadius == fit->cornerRadius &&
                   asked.devicePixelRatio == fit->devicePixelRatio;
        };
        if (std::none_of(fits.cbegin(), fits.cend(), same)) fits.append(*fit);
    }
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

QPixmap ThumbnailDecodeCache::naturalPixmap(const QIcon& icon) { return icon.isNull() ? QPixmap() : icon.pixmap(naturalSizeBound); }

// The icon is made here, on the main thread, the way QIcon(path) makes it from the file, so
// cells draw the very pixmap they drew when they read the file themselves. The cuts the cells
// asked for are queued at once: a cell then draws the finished picture with nothing left to do.
void ThumbnailDecodeCache::arrive(const QString& key, const QString& path, const QImage& image) {
    auto* icon = new QIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    const QPixmap picture = naturalPixmap(*icon);
    decoded_.insert(key, icon, kilobytesOf(*icon));
    if (!picture.isNull())
        for (const CellFit& fit : fitsAsked_.value(key)) cutLater(picture, cutFor(picture, fit));
    fitsAsked_.remove(key);
    pending_.remove(key);
    emit pictureArrived(path);
}

QString ThumbnailDecodeCache::cutKey(const QPixmap& picture, const Cut& cut) {
    return QStringLiteral("cut\n%1\n%2x%3\n%4x%5\n%6\n%7")
        .arg(picture.cacheKey())
        .arg(cut.imageSize.width())
        .arg(cut.imageSize.height())
        .arg(cut.rectSize.width())
        .arg(cut.rectSize.height())
        .arg(cut.devicePixelRatio)
        .arg(cut.cornerRadius);
}

ThumbnailDecodeCache::Cut ThumbnailDecodeCache::cutFor(const QPixmap& picture, const CellFit& fit) {
    const QSizeF imageSize = cellAttributeExtension_::setCellImageSize(picture.deviceIndependentSize(), fit.box, fit.padding);
    const QSizeF rectSize = cellAttributeExtension_::setCellImageRect(imageSize, QRectF(QPointF(0, 0), fit.box)).size();
    return {imageSize, rectSize, fit.devicePixelRatio, fit.cornerRadius};
}

std::optional<QPixmap> ThumbnailDecodeCache::roundedPicture(const QPixmap& picture, const Cut& cut) {
    if (const QPixmap* found = rounded_.object(cutKey(picture, cut))) return *found;
    return std::nullopt;
}

void ThumbnailDecodeCache::cutLater(const QPixmap& picture, const Cut& cut) {
    const QString key = cutKey(picture, cut);
    if (pending_.contains(key) || rounded_.contains(key)) return;
    pending_.insert(key);
    workers_.start(
        [this, key, source = picture.toImage(), cut] {
            QImage made = cutRounded(source, cut);
            QMetaObject::invokeMethod(
                this, [this, key, made = std::move(made)]() mutable { arriveRounded(key, std::move(made)); }, Qt::QueuedConnection);
        },
        ++nextPriority_);
}

QPixmap ThumbnailDecodeCache::cutNow(const QPixmap& picture, const Cut& cut) { return QPixmap::fromImage(cutRounded(picture.toImage(), cut)); }

void ThumbnailDecodeCache::arriveRounded(const QString& key, QImage cut) {
    const QSize pixels = cut.size();
    rounded_.insert(key, new QPixmap(QPixmap::fromImage(std::move(cut))), kilobytesOf(pixels));
    pending_.remove(key);
    emit roundedPictureArrived();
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
