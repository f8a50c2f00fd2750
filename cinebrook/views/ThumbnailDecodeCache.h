#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QThreadPool>

#include <optional>

namespace cinebrook {

// Library thumbnails for the table and the grids, decoded by worker threads so that painting
// never waits for a PNG: a cell asks for its file's picture, gets it at once when it was
// decoded before, else gets nothing and draws a placeholder while a worker decodes the file;
// pictureArrived then tells the views to repaint. Pictures are kept by file path, modification
// time and size, so a thumbnail written again is decoded again. A file that cannot be decoded
// gives the null icon, as reading it on the spot does. Bundle placeholders (":/" paths) are
// answered at once. Main thread only; the workers touch nothing but the file and their image.
class ThumbnailDecodeCache : public QObject {
    Q_OBJECT

public:
    // Decoded pictures kept, in kilobytes: a few screenfuls of the largest thumbnail size.
    static constexpr int keptKilobytes = 64 * 1024;
    // Decoding is short and disk-bound; more workers than this only queue on the disk.
    static constexpr int maxWorkers = 4;

    // The program's one cache, made at first use and deleted with the application object.
    static ThumbnailDecodeCache& shared();

    explicit ThumbnailDecodeCache(QObject* parent = nullptr);
    ~ThumbnailDecodeCache() override;

    // Where a cell puts its picture: fitted into the box less the padding on each side, cut to
    // a rounded rectangle of the corner radius, at the pixel ratio.
    struct CellFit {
        QSizeF box;
        QSizeF padding;
        qreal cornerRadius = 0;
        qreal devicePixelRatio = 1;
    };
    // The picture fitted and cut for a cell: its size scaled, and the whole points it is cut to.
    struct Cut {
        QSizeF imageSize;
        QSizeF rectSize;
        qreal devicePixelRatio = 1;
        qreal cornerRadius = 0;
    };

    // The picture of the file at the path as QIcon(path) would give it, or nothing yet. With a
    // fit, the worker's picture is also cut for it before the decode counts as done.
    std::optional<QIcon> icon(const QString& path, const std::optional<CellFit>& fit = std::nullopt);
    // The pixmap of the icon a cell draws: the picture at its own size.
    static QPixmap naturalPixmap(const QIcon& icon);
    // The cut of the picture, made before by a worker; whether a worker is making it; a worker
    // asked to make it (roundedPictureArrived follows).
    std::optional<QPixmap> roundedPicture(const QPixmap& picture, const Cut& cut);
    bool isCutting(const QPixmap& picture, const Cut& cut) const { return pending_.contains(cutKey(picture, cut)); }
    void cutLater(const QPixmap& picture, const Cut& cut);
    // The cut made on the spot: the same pixels a worker makes.
    static QPixmap cutNow(const QPixmap& picture, const Cut& cut);
    static Cut cutFor(const QPixmap& picture, const CellFit& fit);
    // Forgets every decoded picture and cut, as a fresh start has none (what a cold paint meets).
    void clear() {
        decoded_.clear();
        rounded_.clear();
    }
    // Whether no decode is queued or running.
    bool isIdle() const { return pending_.isEmpty(); }

    // A flat grey picture of the size, drawn where a thumbnail is still being decoded.
    static inline const QColor placeholderColor{0x80, 0x80, 0x80};
    static QPixmap placeholder(QSize size);

signals:
    void pictureArrived(const QString& path);
    void roundedPictureArrived();

private:
    void arrive(const QString& key, const QString& path, const QImage& image);
    void arriveRounded(const QString& key, QImage cut);
    static QString cutKey(const QPixmap& picture, const Cut& cut);

    QHash<QString, QList<CellFit>> fitsAsked_;  // by the decode's key

    QCache<QString, QIcon> decoded_{keptKilobytes};
    QCache<QString, QPixmap> rounded_{keptKilobytes / 4};
    QSet<QString> pending_;
    int nextPriority_ = 0;
    QThreadPool workers_;
};

}  // namespace cinebrook
