/*
 * Builds the drag payload and the drag picture for library records, and reads local file paths
 * back from a drop; the picture reuses the label drawing of the cell helpers.
 */
#include "FilelistPasteboard.h"

#include "CellAttributeExtension.h"
#include "FileAttributeExtension.h"
#include "ItemKindIcon.h"
#include "RecordKeys.h"

#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace cinebrook::filelistPasteboard {

namespace {

constexpr QSize dragImageSize(65, 40);
constexpr int dragIconSide = 24;

}  // namespace

QMimeData* mimeDataForItems(const std::vector<platform::objectstore::ObjectRef>& records) {
    if (records.empty()) return nullptr;
    QStringList uris;
    QList<QUrl> files;
    for (const platform::objectstore::ObjectRef& record : records) {
        uris.append(record->uri());
        const QString path = record->stringValue(recordKeys::filePath);
        // Any nonzero result of checkFileExist adds the file.
        if (fileAttributeExtension_::checkFileExist(path) != 0) files.append(QUrl::fromLocalFile(path));
    }
    auto* mime = new QMimeData;
    // Each record's URI, joined by commas, as UTF-8.
    mime->setData(filelistPboardType, uris.join(QLatin1Char(',')).toUtf8());
    if (files.isEmpty()) mime->setData(fileNamesType, QByteArray());
    else mime->setUrls(files);
    return mime;
}

QImage dragImage(int itemCount) {
    QImage image(dragImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    namespace cells = cellAttributeExtension_;
    cells::drawLabelAndString(painter, QRectF(image.rect()), QString::number(itemCount), 12, Qt::white, Qt::red,
                              cells::alignRight, cells::valignTop, 6, 2, 7.0);
    // The icon then shows, at 80 %, only where the label left the image transparent or partly so.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);  // behind the label
    painter.setOpacity(0.8);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred: ((65 − 24) / 2, (40 − 24) / 2) = (20.5, 8).
    painter.drawImage(QRectF((dragImageSize.width() - dragIconSide) / 2.0, (dragImageSize.height() - dragIconSide) / 2.0,
                             dragIconSide, dragIconSide),
                      itemKindIcon_::drawItemKindImage(QStringLiteral("icon_video"), dragIconSide));
    return image;
}

QStringList droppedFilePaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

}  // namespace cinebrook::filelistPasteboard
