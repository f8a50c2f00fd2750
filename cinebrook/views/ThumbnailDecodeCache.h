#pragma once

#include <QCache>
#include <QColor>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSet>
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

    // The picture of the file at the path as QIcon(path) would give it, or nothing yet.
    std::optional<QIcon> icon(const QString& path);
    // Forgets every decoded picture, as a fresh start has none (what a cold paint meets).
    void clear() { decoded_.clear(); }
    // Whether no decode is queued or running.
    bool isIdle() const { return pending_.isEmpty(); }

    // A flat grey picture of the size, drawn where a thumbnail is still being decoded.
    static inline const QColor placeholderColor{0x80, 0x80, 0x80};
    static QPixmap placeholder(QSize size);

signals:
    void pictureArrived(const QString& path);

private:
    void arrive(const QString& key, const QString& path, const QImage& image);

    QCache<QString, QIcon> decoded_{keptKilobytes};
    QSet<QString> pending_;
    int nextPriority_ = 0;
    QThreadPool workers_;
};

}  // namespace cinebrook
