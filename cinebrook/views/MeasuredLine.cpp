/*
 * Memoises a line's size and elision: setText drops both only when the text or font really
 * changes, and size() and elided() fill them on first use.
 */
#include "MeasuredLine.h"

#include "CellAttributeExtension.h"

#include <QFontMetricsF>

namespace cinebrook {

void MeasuredLine::setText(const QString& text, const QFont& font) {
    if (text == text_ && font == font_) return;
    text_ = text;
    font_ = font;
    size_.reset();
    elidedWidth_.reset();
    elided_.clear();
}

QSizeF MeasuredLine::size() {
    if (!size_) size_ = cellAttributeExtension_::sizeFromString(text_, font_);
    return *size_;
}

const QString& MeasuredLine::elided(qreal width) {
    // A new width redoes only the elision.
    if (elidedWidth_ != width) {
        elided_ = QFontMetricsF(font_).elidedText(text_, Qt::ElideMiddle, width);
        elidedWidth_ = width;
    }
    return elided_;
}

}  // namespace cinebrook
