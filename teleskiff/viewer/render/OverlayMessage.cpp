/*
 * Builds each message's image once, at construction: it measures the text with QFontMetricsF,
 * sizes a transparent premultiplied RGBA image to fit, and paints the text in white with its
 * baseline at the ascent.
 */
#include "OverlayMessage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <utility>

namespace teleskiff {

namespace {

constexpr int messageFontPixels = 18;
// Room for glyphs that reach a little past their advance.
constexpr int overhang = 2;

}  // namespace

QFont OverlayMessage::font() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(messageFontPixels);
    return font;
}

OverlayMessage::OverlayMessage(std::string text) : text_(std::move(text)) {
    const QFont messageFont = font();
    const QString shown = QString::fromStdString(text_);
    const QFontMetricsF metrics(messageFont);
    width_ = static_cast<float>(metrics.horizontalAdvance(shown));
    height_ = static_cast<float>(metrics.height());
    ascent_ = static_cast<float>(metrics.ascent());
    // The width rounds the advance up and adds the overhang, so an advance of 101.3 gives 104
    // pixels; the height rounds the line height up.
    image_ = QImage(static_cast<int>(std::ceil(width_)) + overhang, static_cast<int>(std::ceil(height_)),
                    QImage::Format_RGBA8888_Premultiplied);
    image_.fill(Qt::transparent);
    QPainter painter(&image_);
    painter.setFont(messageFont);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(0, ascent_), shown);
}

}  // namespace teleskiff
