/*
 * Implements the image helpers: fitting a size into a frame, making a grey copy, and writing PNGs.
 * Interlaced output goes through the platform writer over a packed pixel buffer. Other output goes
 * through Qt's PNG encoder into a save file that is committed only after the whole image was
 * written.
 */
#include "ImageAttributeExtension.h"

#include "ImageBuffer.h"
#include "InterlacedPngWriter.h"

#include <QSaveFile>

#include <algorithm>

namespace cinebrook::imageAttributeExtension_ {

namespace {

bool saveInterlaced(const QImage& image, const QString& filePath) {
    const bool alpha = image.hasAlphaChannel();
    // Packing to RGBA8888 or RGB888 gives the byte layout the buffer's format names; packed must
    // outlive the write, since buffer.pixels points into it.
    const QImage packed = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    platform::image::ImageBuffer buffer;
    buffer.width = packed.width();
    buffer.height = packed.height();
    buffer.stride = static_cast<std::size_t>(packed.bytesPerLine());
    buffer.format = alpha ? platform::image::PixelFormat::Rgba32 : platform::image::PixelFormat::Rgb24;
    buffer.pixels = packed.constBits();
    return platform::image::InterlacedPngWriter::write(buffer, filePath.toStdString()).ok();
}

bool saveProgressive(const QImage& image, const QString& filePath) {
    QSaveFile file(filePath);
    // Commit runs only after a successful save; an uncommitted QSaveFile discards its temporary
    // file.
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

}  // namespace

QSizeF setScaledImageSize(QSizeF imageSize, QSizeF frameSize) {
    const qreal width = std::max<qreal>(imageSize.width(), 1);
    const qreal height = std::max<qreal>(imageSize.height(), 1);
    // Example: 1920x1080 into 160x120 is width-led, so the factor is 160/1920 and the result is
    // 160x90.
    const qreal factor = width > height ? frameSize.width() / width : frameSize.height() / height;
    return {std::max<qreal>(width * factor, 1), std::max<qreal>(height * factor, 1)};
}

bool saveImageAsPng(const QImage& image, const QString& filePath, bool interlaced) {
    // A null image or empty path fails before any file is touched.
    if (image.isNull() || filePath.isEmpty()) return false;
    return interlaced ? saveInterlaced(image, filePath) : saveProgressive(image, filePath);
}

QImage createGrayScaleImage(const QImage& image) {
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace cinebrook::imageAttributeExtension_
