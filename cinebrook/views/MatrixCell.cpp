#include "MatrixCell.h"

#include "CellAttributeExtension.h"
#include "ItemToolTip.h"
#include "ThumbnailDecodeCache.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace cells = cellAttributeExtension_;

namespace {

// Large enough that no picture is ever shrunk when asked for its own size.
constexpr QSize naturalSizeBound(1 << 14, 1 << 14);
constexpr qreal imageCornerRadius = 5.0;
constexpr qreal selectionCornerRadius = 10.0;
constexpr qreal labelCornerRadius = 6.0;
constexpr int missingBadgeFontSize = 10;
constexpr int missingBadgeHPadding = 6;
constexpr int missingBadgeVPadding = 1;
constexpr int redLabelColorNo = 1;

const QColor selectionColor = Qt::blue;
const QColor shadowColor = Qt::black;
const QColor titleColor = Qt::white;
const QColor timeColor = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f);
const QColor missingTextColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);

}  // namespace

MatrixCell::MatrixCell(int itemIndex, bool isEnabled, bool isExist)
    : itemIndex_(itemIndex), isExist_(isExist), isEnabled_(isEnabled) {}

MatrixCell::~MatrixCell() = default;

const QPixmap& MatrixCell::image() {
    if (imageArrived_) return image_;
    imageAsked_ = true;
    const std::optional<QIcon> icon = itemImageIfReady();
    if (!icon) {
        if (placeholder_.isNull()) placeholder_ = ThumbnailDecodeCache::placeholder(placeholderSize());
        return placeholder_;
    }
    imageArrived_ = true;
    placeholder_ = QPixmap();
    rounded_ = QPixmap();  // it was cut from the placeholder
    if (!icon->isNull()) image_ = icon->pixmap(naturalSizeBound);
    return image_;
}

// The picture scaled to its fitted size and cut to its rounded rectangle once, then kept for
// repaints: clipping each paint to a rounded path costs the painter a mask of the whole device.
const QPixmap& MatrixCell::roundedImage(QSizeF imageSize, QSizeF rectSize, qreal devicePixelRatio) {
    const QSize pixels(static_cast<int>(std::ceil(rectSize.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(rectSize.height() * devicePixelRatio)));
    if (rounded_.size() == pixels && roundedImageSize_ == imageSize && qFuzzyCompare(rounded_.devicePixelRatio(), devicePixelRatio))
        return rounded_;
    QImage cut(pixels, QImage::Format_ARGB32_Premultiplied);
    cut.setDevicePixelRatio(devicePixelRatio);
    cut.fill(Qt::transparent);
    {
        QPainter painter(&cut);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(cells::setRoundPathForRect(QRectF(QPointF(0, 0), rectSize), imageCornerRadius));
        const QPixmap& picture = image();
        painter.drawPixmap(QRectF(QPointF(0, 0), imageSize), picture, QRectF(picture.rect()));
    }
    rounded_ = QPixmap::fromImage(std::move(cut));
    roundedImageSize_ = imageSize;
    return rounded_;
}

std::optional<MatrixCell::Layout> MatrixCell::layout(const QRectF& cellFrame) {
    if (!drawsItem()) return std::nullopt;
    const ItemFacts facts = itemFacts();
    const Look style = look();
    Layout layout;
    layout.box = boxRect(cellFrame);

    const QSizeF titleSize = cells::sizeFromString(facts.title, cells::fontOfSize(titleFontSize));
    layout.titleHeight = titleSize.height();
    if (style.timeLine)
        layout.timeHeight = cells::sizeFromString(itemToolTip::timeText(facts.playTime), cells::fontOfSize(timeFontSize)).height();

    qreal titleTop = 0;
    if (const QPixmap& picture = image(); !picture.isNull()) {
        layout.imageSize = cells::setCellImageSize(picture.deviceIndependentSize(), layout.box.size(),
                                                   QSizeF(cellPaddingWidth, imagePaddingHeight));
        layout.imageRect = cells::setCellImageRoundRect(layout.imageSize, layout.box).translated(0, imagePointYOffset);
        titleTop = layout.imageRect->bottom() - textPointYOffset;
    } else {
        titleTop = layout.box.bottom() - (layout.titleHeight + textBlankHeight + layout.timeHeight);
    }
    const qreal room = layout.box.bottom() - titleTop;
    const qreal columnWidth = layout.box.width() - 2 * cellPaddingWidth;
    layout.textColumn = QRectF(layout.box.left() + cellPaddingWidth, titleTop, columnWidth, layout.titleHeight);
    layout.drawsTitle = room >= layout.titleHeight;
    layout.drawsTime = style.timeLine && room >= layout.titleHeight + layout.timeHeight / 2;

    if (layout.drawsTitle && style.labelColor && facts.labelColorNo > 0 && cells::getLabelColor(facts.labelColorNo)) {
        const qreal width = titleSize.width() == 0 ? columnWidth : std::min(columnWidth, titleSize.width() + 5);
        layout.labelRect = QRectF(layout.textColumn.left() + std::floor((columnWidth - width) / 2), titleTop, width,
                                  layout.titleHeight);
    }
    return layout;
}

void MatrixCell::drawInterior(QPainter& painter, const QRectF& cellFrame) {
    const std::optional<Layout> placed = layout(cellFrame);
    if (!placed) return;
    const Look style = look();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (placed->imageRect) drawImage(painter, *placed, style);
    drawText(painter, *placed, itemFacts(), style);
    painter.restore();
}

void MatrixCell::drawImage(QPainter& painter, const Layout& layout, const Look& style) {
    const QRectF rect = *layout.imageRect;
    if (isSelected_) {
        const qreal margin = imageShadowOffset;
        painter.fillPath(cells::setRoundPathForRect(rect.adjusted(-margin, -margin, margin, margin), selectionCornerRadius),
                         selectionColor);
    } else if (style.dropShadow) {
        painter.fillPath(cells::setRoundPathForRect(rect.translated(imageShadowOffset, imageShadowOffset), imageCornerRadius),
                         shadowColor);
    }
    const qreal devicePixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The placeholder is one flat colour: filling its rounded shape costs far less than a cut.
    if (imageArrived_) painter.drawPixmap(rect.topLeft(), roundedImage(layout.imageSize, rect.size(), devicePixelRatio));
    else painter.fillPath(cells::setRoundPathForRect(QRectF(rect.topLeft(), layout.imageSize).intersected(rect), imageCornerRadius),
                          ThumbnailDecodeCache::placeholderColor);
    if (style.missingBadge && !isExist_)
        cells::drawLabelAndString(painter, rect, QStringLiteral("?"), missingBadgeFontSize, Qt::white,
                                  *cells::getLabelColor(redLabelColorNo), cells::alignRight, cells::valignBottom,
                                  missingBadgeHPadding, missingBadgeVPadding, imageCornerRadius);
}

void MatrixCell::drawText(QPainter& painter, const Layout& layout, const ItemFacts& facts, const Look& style) const {
    if (!layout.drawsTitle) return;
    const QRectF column = layout.textColumn;
    if (layout.labelRect)
        painter.fillPath(cells::setRoundPathForRect(*layout.labelRect, labelCornerRadius), *cells::getLabelColor(facts.labelColorNo));
    const auto drawLine = [&painter](const QRectF& rect, const QString& text, const QFont& font, const QColor& color) {
        painter.setFont(font);
        painter.setPen(color);
        const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideMiddle, rect.width());
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
    };
    drawLine(column, facts.title, cells::fontOfSize(titleFontSize), isExist_ ? titleColor : missingTextColor);
    if (layout.drawsTime && style.timeLine)
        drawLine(QRectF(column.left(), column.top() + layout.titleHeight + textBlankHeight, column.width(), layout.timeHeight),
                 itemToolTip::timeText(facts.playTime), cells::fontOfSize(timeFontSize), isExist_ ? timeColor : missingTextColor);
}

}  // namespace cinebrook
