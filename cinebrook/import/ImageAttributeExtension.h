#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

namespace cinebrook {

// Image utilities of the thumbnail and chapter stores. They touch only their arguments and the
// file named, so the import's workers use them too.
namespace imageAttributeExtension_ {

// The size of an image of imageSize fitted into frameSize: both sides scaled by the box side
// over the image's longer side (height when square), each at least 1. Sides below 1 count as 1.
QSizeF setScaledImageSize(QSizeF imageSize, QSizeF frameSize);

// Writes the image as a PNG, interlaced when asked. The file appears complete or not at all:
// it is written beside the path and then moved into place, replacing an older file.
bool saveImageAsPng(const QImage& image, const QString& filePath, bool interlaced);

// An 8-bit grey copy without alpha, of the same pixel size; null for a null image.
QImage createGrayScaleImage(const QImage& image);

}  // namespace imageAttributeExtension_
}  // namespace cinebrook
