#pragma once

#include "MeasuredLine.h"
#include "ThumbnailDecodeCache.h"

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>
#include <tuple>

class QPainter;

namespace cinebrook {

// One position of a thumbnail grid: an item's picture, rounded, with a drop shadow or a blue
// selection frame, a red "?" badge when the item's file is missing, the title (on the item's
// label colour) and the play time, in the grid's coordinates (y grows downwards). The members
// of the family say where their box lies, what they draw of an item and where its picture comes
// from; this class lays out and draws. A blank cell (no item, index -1, not enabled) draws
// nothing. The picture is asked for at the cell's first drawing and kept for the cell's life
// once it came, so a page rebuilt with new cells shows changed pictures; until it comes, a
// placeholder of the member's placeholder size stands in. Main thread only.
class MatrixCell {
public:
    // Margins inside the box: the picture is fitted into the box less twice these; the text
    // column is the box less the horizontal margin on each side.
    static constexpr qreal imagePaddingHeight = 15.0;
    static constexpr qreal cellPaddingWidth = 6.0;
    static constexpr qreal imagePointYOffset = -13.0;  // the picture sits raised in its box
    static constexpr qreal imageShadowOffset = 5.0;    // shadow offset and selection margin
    static constexpr qreal textPointYOffset = -5.0;    // gap between picture and title
    static constexpr qreal textBlankHeight = 0.0;      // gap between title and time
    static constexpr qreal titleFontSize = 11.5;
    static constexpr qreal timeFontSize = 10.5;

    // Where each part of a drawn cell goes, for a cell frame.
    struct Layout {
        QRectF box;
        std::optional<QRectF> imageRect;  // the rounded picture's place, whole points
        QSizeF imageSize;                 // the picture fitted into the box, drawn from imageRect's corner
        QRectF textColumn;                // left and width of the text; its top is the title's
        qreal titleHeight = 0;
        qreal timeHeight = 0;
        bool drawsTitle = false;
        bool drawsTime = false;
        std::optional<QRectF> labelRect;  // behind the title, in the item's label colour
    };

    MatrixCell(int itemIndex, bool isEnabled, bool isExist);
    virtual ~MatrixCell();
    MatrixCell(const MatrixCell&) = delete;
    MatrixCell& operator=(const MatrixCell&) = delete;

    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int itemIndex) { itemIndex_ = itemIndex; }
    bool isExist() const { return isExist_; }
    void setIsExist(bool isExist) { isExist_ = isExist; }
    bool isEnabled() const { return isEnabled_; }
    void setIsEnabled(bool isEnabled) { isEnabled_ = isEnabled; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool isSelected) { isSelected_ = isSelected; }
    // Plain text; empty for none.
    const QString& toolTip() const { return toolTip_; }
    void setToolTip(const QString& toolTip) { toolTip_ = toolTip; }

    // Whether the cell shows an item: enabled and holding a record that still exists.
    bool drawsItem() const { return isEnabled_ && hasItem(); }
    // The layout for the frame; asks for the picture when it has not come yet. Nothing when
    // the cell draws nothing.
    std::optional<Layout> layout(const QRectF& cellFrame);
    void drawInterior(QPainter& painter, const QRectF& cellFrame);
    // Whether the picture was asked for; whether it came (else the placeholder is drawn).
    bool hasReadImage() const { return imageAsked_; }
    bool hasImage() const { return imageArrived_; }

protected:
    // What a member draws of its item.
    struct ItemFacts {
        QString title;
        qint64 playTime = 0;
        bool hasImage = false;
        int labelColorNo = 0;
    };
    // How a member draws it.
    struct Look {
        bool dropShadow = true;
        bool missingBadge = true;
        bool labelColor = true;
        bool timeLine = true;
    };

    virtual bool hasItem() const = 0;
    virtual QRectF boxRect(const QRectF& cellFrame) const = 0;
    virtual ItemFacts itemFacts() const = 0;
    virtual QIcon itemImage() const = 0;
    // The picture when it can be had without waiting; members that decode elsewhere answer
    // nothing until it is ready and give the size of the stand-in to draw meanwhile.
    virtual std::optional<QIcon> itemImageIfReady() const { return itemImage(); }
    virtual QSize placeholderSize() const { return {}; }
    // Where the cell puts its picture, for a member that asks the decoding workers to cut it
    // too; nothing before the first layout.
    std::optional<ThumbnailDecodeCache::CellFit> pictureFit() const;
    virtual Look look() const = 0;

    // A sound-only item: a play time and no picture track.
    static bool isSound(const ItemFacts& facts) { return facts.playTime > 0 && !facts.hasImage; }

private:
    const QPixmap& image();
    const QPixmap* roundedImage(QSizeF imageSize, QSizeF rectSize, qreal devicePixelRatio);
    void drawImage(QPainter& painter, const Layout& layout, const Look& look);
    void measureText(const ItemFacts& facts, const Look& look);
    void drawText(QPainter& painter, const Layout& layout, const ItemFacts& facts, const Look& look);

    int itemIndex_;
    bool isExist_;
    bool isEnabled_;
    bool isSelected_ = false;
    QString toolTip_;
    bool imageAsked_ = false;
    bool imageArrived_ = false;
    QPixmap image_;
    QPixmap placeholder_;
    QPixmap rounded_;  // the picture as last drawn: fitted, cut to its rounded rectangle by a worker
    std::tuple<QSizeF, QSizeF, qreal> roundedCut_;  // image size, rectangle, pixel ratio
    std::optional<QSizeF> pictureBox_;
    MeasuredLine title_;
    MeasuredLine time_;
    std::optional<qint64> timeOf_;  // the play time time_ shows
};

}  // namespace cinebrook
