/*
 * Wraps a QLabel that shows plain text aligned to the top. The text colour, horizontal alignment
 * and line wrapping each map onto a label property.
 */
#include "StaticText.h"

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace forgekit {

StaticText::StaticText(const QString& name) : RectControl(name, new QLabel), label_(static_cast<QLabel*>(widget())) {
    // Plain text keeps tag-like text from being shown as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QString StaticText::text() const { return label_->text(); }

void StaticText::setText(const QString& text) { label_->setText(text); }

std::uint32_t StaticText::textColor() const {
    // rgb() gives 0xAARRGGBB and the mask drops alpha: opaque red 0xFFFF0000 returns 0xFF0000.
    return label_->palette().color(QPalette::WindowText).rgb() & 0xFFFFFFu;
}

void StaticText::setTextColor(std::uint32_t rgb) {
    QPalette palette = label_->palette();
    // fromRgb with a QRgb ignores its alpha byte, so 0x00FF00 gives opaque green.
    palette.setColor(QPalette::WindowText, QColor::fromRgb(rgb));
    label_->setPalette(palette);
}

void StaticText::setTextAlign(int alignment) {
    Qt::Alignment horizontal = Qt::AlignLeft;
    // Codes 0 and 1 and any unknown code stay left; vertical alignment is always top.
    if (alignment == CenterAlignment) horizontal = Qt::AlignHCenter;
    if (alignment == RightAlignment) horizontal = Qt::AlignRight;
    label_->setAlignment(horizontal | Qt::AlignTop);
}

void StaticText::setMultiline(bool multiline) { label_->setWordWrap(multiline); }

}  // namespace forgekit
