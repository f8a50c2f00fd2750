/*
 * Lays out and paints one grid cell. drawInterior builds a Layout for the frame, then draws the
 * picture and the text lines from it. layout first asks image() for the picture, which falls back
 * to a placeholder until the member supplies it. roundedImage keeps a copy of the picture cut to
 * its rounded rectangle, taking the cut from the shared ThumbnailDecodeCache, queuing it with the
 * workers, or cutting it on the spot. Text fonts come from a static per-size cache that is rebuilt
 * when the application font or the screen resolution changes.
 */
#include "MatrixCell.h"

#include "CellAttributeExtension.h"
#include "ItemToolTip.h"
#include "ThumbnailDecodeCache.h"

#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace cells = cellAttributeExtension_;

namespace {

constexpr qreal imageCornerRadius = 5.0;
constexpr qreal selectionCornerRadius = 10.0;
constexpr qreal labelCornerRadius = 6.0;
constexpr int missingBadgeFontSize = 10;
constexpr int missingBadgeHPadding = 6;
constexpr int missingBadgeVPadding = 1;
// This label colour fills the missing-file badge.
constexpr int redLabelColorNo = 1;

const QColor selectionColor = Qt::blue;
const QColor shadowColor = Qt::black;
const QColor titleColor = Qt::white;
const QColor timeColor = QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1.0f);
const QColor missingTextColor = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);

// The font of the size as fontOfSize makes it, made again only when the application font or
// the screen's resolution changed: making a font costs a paint more than drawing with it.
const QFont& cellFont(qreal points) {
    struct Made {
        QFont base;
        qreal dotsPerInch = 0;
        QFont font;
    };
    // Keyed by point size; an entry is replaced when the font or resolution it was made for
    // differs from the current ones.
    static QHash<qreal, Made> made;
    const QFont base = QGuiApplication::font();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dots per inch is assumed.
    const qreal dotsPerInch = screen ? screen->logicalDotsPerInchY() : 96.0;
    const auto found = made.find(points);
    if (found != made.end() && found->dotsPerInch == dotsPerInch && found->base == base) return found->font;
    return made.insert(points, {base, dotsPerInch, cells::fontOfSize(points)})->font;
}

}  // namespace

MatrixCell::MatrixCell(int itemIndex, bool isEnabled, bool isExist)
    : itemIndex_(itemIndex), isExist_(isExist), isEnabled_(isEnabled) {}

MatrixCell::~MatrixCell() = default;

const QPixmap& MatrixCell::image() {
    // Once the picture has arrived it is returned without asking again; until then every call asks
    // the member again.
    if (imageArrived_) return image_;
    imageAsked_ = true;
    const std::optional<QIcon> icon = itemImageIfReady();
    if (!icon) {
        // The placeholder is made once, at the member's placeholder size, and is freed as soon as
        // the real picture arrives.
        if (placeholder_.isNull()) placeholder_ = ThumbnailDecodeCache::placeholder(placeholderSize());
        return placeholder_;
    }
    imageArrived_ = true;
    placeholder_ = QPixmap();
    image_ = ThumbnailDecodeCache::naturalPixmap(*icon);
    return image_;
}

std::optional<ThumbnailDecodeCache::CellFit> MatrixCell::pictureFit() const {
    // Empty until layout has recorded the box. After that it carries the box, the padding (6, 15),
    // the corner radius and the application's pixel ratio.
    if (!pictureBox_) return std::nullopt;
    return ThumbnailDecodeCache::CellFit{*pictureBox_, QSizeF(cellPaddingWidth, imagePaddingHeight), imageCornerRadius,
                                         qApp ? qApp->devicePixelRatio() : 1.0};
}

// The picture scaled to its fitted size and cut to its rounded rectangle once, then kept for
// repaints: clipping each paint to a rounded path costs the painter a mask of the whole device.
// A picture that came from the decoding workers was cut by them too; the cell draws nothing of
// it (null) while they cut. After a resize the old cut stands in while a worker makes the new
// one. A picture read on the spot is cut on the spot.
const QPixmap* MatrixCell::roundedImage(QSizeF imageSize, QSizeF rectSize, qreal devicePixelRatio) {
    const ThumbnailDecodeCache::Cut wanted{imageSize, rectSize, devicePixelRatio, imageCornerRadius};
    // The kept cut is reused while the image size, rectangle and pixel ratio match the ones it was
    // made for.
    if (!rounded_.isNull() && roundedCut_ == std::tuple(imageSize, rectSize, devicePixelRatio)) return &rounded_;
    ThumbnailDecodeCache& cache = ThumbnailDecodeCache::shared();
    // Order of sources: a finished cut from the cache first. If a worker is already cutting,
    // nothing is returned. If an old cut exists, the new cut is queued and the caller stretches
    // the old one. Only a cell with no cut at all has its picture cut synchronously.
    if (std::optional<QPixmap> made = cache.roundedPicture(image_, wanted)) {
        rounded_ = std::move(*made);
    } else if (cache.isCutting(image_, wanted)) {
        return nullptr;
    } else if (!rounded_.isNull()) {
        cache.cutLater(image_, wanted);
        return nullptr;
    } else {
        rounded_ = ThumbnailDecodeCache::cutNow(image_, wanted);
    }
    // These parameters are recorded only when rounded_ really holds a cut of them.
    roundedCut_ = std::tuple(imageSize, rectSize, devicePixelRatio);
    return &rounded_;
}

std::optional<MatrixCell::Layout> MatrixCell::layout(const QRectF& cellFrame) {
    if (!drawsItem()) return std::nullopt;
    const ItemFacts facts = itemFacts();
    const Look style = look();
    Layout layout;
    layout.box = boxRect(cellFrame);

    measureText(facts, style);
    const QSizeF titleSize = title_.size();
    layout.titleHeight = titleSize.height();
    if (style.timeLine) layout.timeHeight = time_.size().height();

    qreal titleTop = 0;
    // The box is stored before image() is called so that a member asking for its picture can
    // already see where it will go through pictureFit.
    pictureBox_ = layout.box.size();
    if (const QPixmap& picture = image(); !picture.isNull()) {
        layout.imageSize = cells::setCellImageSize(picture.deviceIndependentSize(), layout.box.size(),
                                                   QSizeF(cellPaddingWidth, imagePaddingHeight));
        layout.imageRect = cells::setCellImageRoundRect(layout.imageSize, layout.box).translated(0, imagePointYOffset);
        // The title starts 5 below the picture, because textPointYOffset is -5. For example, a
        // picture bottom of 100 gives titleTop 105.
        titleTop = layout.imageRect->bottom() - textPointYOffset;
    } else {
        // Without a picture the text is pinned to the box bottom. For example, a bottom of 200
        // with a title of 14 and a time of 12 gives titleTop 174.
        titleTop = layout.box.bottom() - (layout.titleHeight + textBlankHeight + layout.timeHeight);
    }
    const qreal room = layout.box.bottom() - titleTop;
    const qreal columnWidth = layout.box.width() - 2 * cellPaddingWidth;
    layout.textColumn = QRectF(layout.box.left() + cellPaddingWidth, titleTop, columnWidth, layout.titleHeight);
    // The title is drawn only if it fits whole below titleTop. The time needs only half its
    // height: with a title of 14 and a time of 12, the room must be at least 20.
    layout.drawsTitle = room >= layout.titleHeight;
    layout.drawsTime = style.timeLine && room >= layout.titleHeight + layout.timeHeight / 2;

    if (layout.drawsTitle && style.labelColor && facts.labelColorNo > 0 && cells::getLabelColor(facts.labelColorNo)) {
        // The label is the title's width plus 5, capped at the column, or the whole column for an
        // empty title, and it is centred. For example, a column of 100 and a title of 60 give a
        // width of 65 placed 17 in, floor(17.5).
        const qreal width = titleSize.width() == 0 ? columnWidth : std::min(columnWidth, titleSize.width() + 5);
        layout.labelRect = QRectF(layout.textColumn.left() + std::floor((columnWidth - width) / 2), titleTop, width,
                                  layout.titleHeight);
    }
    return layout;
}

void MatrixCell::measureText(const ItemFacts& facts, const Look& style) {
    title_.setText(facts.title, cellFont(titleFontSize));
    if (!style.timeLine) return;
    // The time string is rebuilt only when the play time changed. Otherwise the same text is set
    // again with the current font, so a font change is still measured.
    if (!timeOf_ || *timeOf_ != facts.playTime) {
        time_.setText(itemToolTip::timeText(facts.playTime), cellFont(timeFontSize));
        timeOf_ = facts.playTime;
    } else {
        time_.setText(time_.text(), cellFont(timeFontSize));
    }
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
    // The selection frame takes the place of the shadow: it extends 5 on every side with radius
    // 10.
    if (isSelected_) {
        const qreal margin = imageShadowOffset;
        painter.fillPath(cells::setRoundPathForRect(rect.adjusted(-margin, -margin, margin, margin), selectionCornerRadius),
                         selectionColor);
    } else if (style.dropShadow) {
        painter.fillPath(cells::setRoundPathForRect(rect.translated(imageShadowOffset, imageShadowOffset), imageCornerRadius),
                         shadowColor);
    }
    // The device's pixel ratio is passed on so that the cut matches the device pixels.
    const qreal devicePixelRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The placeholder is one flat colour: filling its rounded shape costs far less than a cut.
    const QPixmap* cut = imageArrived_ ? roundedImage(layout.imageSize, rect.size(), devicePixelRatio) : nullptr;
    // A matching cut is drawn unscaled at the corner. A stale cut is stretched into the rectangle.
    // With no cut, the placeholder colour fills the fitted size, clipped to the rectangle.
    if (cut) painter.drawPixmap(rect.topLeft(), *cut);
    else if (!rounded_.isNull()) painter.drawPixmap(rect, rounded_, QRectF(rounded_.rect()));  // stretched while the new size is cut
    else painter.fillPath(cells::setRoundPathForRect(QRectF(rect.topLeft(), layout.imageSize).intersected(rect), imageCornerRadius),
                          ThumbnailDecodeCache::placeholderColor);
    // The badge is drawn only when the member's look asks for it and the item's file is missing;
    // it sits at the bottom right of the picture.
    if (style.missingBadge && !isExist_)
        cells::drawLabelAndString(painter, rect, QStringLiteral("?"), missingBadgeFontSize, Qt::white,
                                  *cells::getLabelColor(redLabelColorNo), cells::alignRight, cells::valignBottom,
                                  missingBadgeHPadding, missingBadgeVPadding, imageCornerRadius);
}

// The lines were measured for these facts by the layout just made.
void MatrixCell::drawText(QPainter& painter, const Layout& layout, const ItemFacts& facts, const Look& style) {
    // Without a title nothing is drawn, so neither the label nor the time appears on its own.
    if (!layout.drawsTitle) return;
    const QRectF column = layout.textColumn;
    if (layout.labelRect)
        painter.fillPath(cells::setRoundPathForRect(*layout.labelRect, labelCornerRadius), *cells::getLabelColor(facts.labelColorNo));
    const auto drawLine = [&painter](const QRectF& rect, MeasuredLine& line, const QColor& color) {
        painter.setFont(line.font());
        painter.setPen(color);
        // Each line is cut to the column width and drawn as one centred line.
        painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line.elided(rect.width()));
    };
    drawLine(column, title_, isExist_ ? titleColor : missingTextColor);
    if (layout.drawsTime && style.timeLine)
        drawLine(QRectF(column.left(), column.top() + layout.titleHeight + textBlankHeight, column.width(), layout.timeHeight), time_,
                 isExist_ ? timeColor : missingTextColor);
}

}  // namespace cinebrook
