/*
 * Paints ItemDescTextCell into an image through CellPainting and checks the pixels. The checks
 * cover which info lines show at a given row height, where the colour label stops, a grey title
 * for a missing file, markup drawn as plain characters, and no ink outside the cell. The row's
 * description is a title followed by tab-separated time and size lines. The expected heights and
 * widths are worked out here from the application font at the optFontSizeList size. The title font
 * is one point larger and the info font half a point smaller, so these helpers must keep matching
 * how the cell measures its text.
 */
#include "CatalogueTestSupport.h"
#include "CellPainting.h"
#include "ItemDescTextCell.h"
#include "ItemRoles.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QtMath>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

// A pixel counts as label green when its green channel is high and its red and blue channels are
// both low.
bool isGreenLabel(QRgb pixel) { return qGreen(pixel) > 200 && qRed(pixel) < 120 && qBlue(pixel) < 120; }

QFont fontOfSize(qreal pointSize) {
    QFont font = QApplication::font();
    font.setPointSizeF(pointSize);
    return font;
}

class ItemDescTextCellTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        // The tabs split the description into the title, the time line and the size line that the
        // threshold tests count ink for.
        row_.setData(QStringLiteral("Title\tTime: 1:00:01\tSize: 1.5 GB"), itemRoles::descriptionRole);
    }
    // Title and info line heights as the cell measures them at the font size "optFontSizeList".
    static qreal titleHeight(qreal fontSize) { return QFontMetricsF(fontOfSize(fontSize + 1)).height(); }
    static qreal infoHeight(qreal fontSize) { return QFontMetricsF(fontOfSize(fontSize - 0.5)).height(); }
    // Unlike the height helpers, this reads the current preference. Tests that leave the
    // preference alone call titleHeight with 12.
    qreal titleWidth(const QString& title) const {
        const qreal fontSize = userDefaultsExtension_::defaultFloatValue("optFontSizeList");
        return QFontMetricsF(fontOfSize(fontSize + 1)).horizontalAdvance(title);
    }

    CellPainting row_;
    ItemDescTextCell cell_;
};

// Rows just below and exactly at the height each info line needs.
struct RowHeightCase {
    float fontSize;
    bool sizeLineThreshold;  // false: title + time line + 5; true: that plus the size line
    bool atThreshold;        // false: one point below
};

class ItemDescLineThresholdTest : public ItemDescTextCellTest, public ::testing::WithParamInterface<RowHeightCase> {};

TEST_P(ItemDescLineThresholdTest, EachInfoLineShowsOnlyWhenTheRowIsHighEnough) {
    const RowHeightCase& c = GetParam();
    userDefaultsExtension_::setDefaultFloatValue(c.fontSize, "optFontSizeList");
    const qreal th = titleHeight(c.fontSize);
    const qreal t1 = infoHeight(c.fontSize);
    // Both info lines use the same font, so t1 and t2 are equal. They are named apart only to
    // mirror the two lines they stand for.
    const qreal t2 = infoHeight(c.fontSize);
    const qreal threshold = c.sizeLineThreshold ? th + t1 + 5 + t2 : th + t1 + 5;
    // The threshold is rounded up so that the row can just fit it. For example, a threshold of
    // 40.3 gives a height of 41 at the threshold and 40 one point below it.
    const int height = qCeil(threshold) - (c.atThreshold ? 0 : 1);
    const QRect cellRect(10, 5, 300, height);
    const QImage picture = row_.paint(cell_, QSize(320, height + 10), cellRect);

    // Each band runs from the given offset below the cell's top down to the cell's bottom-right
    // corner, so it holds any ink of that line and of the lines below it.
    const auto bandFrom = [&](qreal top) { return QRect(QPoint(10, 5 + qCeil(top)), cellRect.bottomRight()); };
    const int titleInk = countPixels(picture, QRect(10, 5, 300, qFloor(th)), isInk);
    const int timeInk = countPixels(picture, bandFrom(th + 5), isInk);
    // The size line's band starts 2 pixels below the end of the time line.
    const int sizeInk = countPixels(picture, bandFrom(th + 5 + t1 + 2), isInk);
    EXPECT_GT(titleInk, 0);
    // Whether ink appears is compared with whether the height reaches the threshold, so a line
    // that shows too early fails as well as one that is missing.
    EXPECT_EQ(timeInk > 0, height >= th + t1 + 5);
    EXPECT_EQ(sizeInk > 0, height >= th + t1 + 5 + t2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemDescLineThresholdTest,
                         ::testing::Values(RowHeightCase{12, false, false}, RowHeightCase{12, false, true},
                                           RowHeightCase{12, true, false}, RowHeightCase{12, true, true},
                                           RowHeightCase{20, false, false}, RowHeightCase{20, false, true},
                                           RowHeightCase{20, true, false}, RowHeightCase{20, true, true}));

struct LabelCase {
    int labelColorNo;
    bool labelShown;
};

class ItemDescLabelTest : public ItemDescTextCellTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(ItemDescLabelTest, LabelReachesFivePointsPastTheTitleAndNoFurther) {
    const LabelCase& c = GetParam();
    row_.setData(c.labelColorNo, itemRoles::labelColorNoRole);
    const QRect cellRect(10, 5, 300, 64);
    const QImage picture = row_.paint(cell_, QSize(320, 74), cellRect);
    // The title starts 2 pixels in from the cell's left edge at x = 10, so it ends at 12 plus its
    // rounded-up width.
    const int titleEnd = 10 + 2 + qCeil(titleWidth("Title"));
    const int middle = 5 + qFloor(titleHeight(12) / 2);
    // A strip 3 pixels wide and 5 pixels high, starting one pixel past the end of the title and
    // centred on the title's middle, must be green exactly when the label is shown.
    const int margin = countPixels(picture, QRect(titleEnd + 1, middle - 2, 3, 5), isGreenLabel);
    // Everything from 7 pixels past the end of the title to the cell's bottom-right corner must be
    // free of green.
    const int beyond = countPixels(picture, QRect(QPoint(titleEnd + 7, 5), cellRect.bottomRight()), isGreenLabel);
    EXPECT_EQ(margin > 0, c.labelShown);
    EXPECT_EQ(beyond, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemDescLabelTest,
                         ::testing::Values(LabelCase{4, true}, LabelCase{0, false}, LabelCase{-2, false},
                                           LabelCase{8, false}));

TEST_F(ItemDescTextCellTest, LabelOfALongTitleIsCutAtTheCellsRightEdge) {
    row_.setData(QStringLiteral("A title far longer than the narrow cell"), itemRoles::titleRole);
    row_.setData(4, itemRoles::labelColorNoRole);
    const QRect cellRect(10, 5, 60, 64);
    const QImage picture = row_.paint(cell_, QSize(100, 74), cellRect);
    const int middle = 5 + qFloor(titleHeight(12) / 2);
    // In a cell 60 pixels wide the title overruns the cell. The label still reaches the last two
    // columns of the cell but stops at its edge.
    EXPECT_GT(countPixels(picture, QRect(cellRect.right() - 1, middle - 2, 2, 5), isGreenLabel), 0);
    EXPECT_EQ(countMarkedOutside(picture, cellRect), 0);
}

TEST_F(ItemDescTextCellTest, TitleOfAMissingFileIsGreyInsteadOfBlack) {
    const QRect cellRect(10, 5, 300, 64);
    const QRect titleBand(10, 5, 300, qFloor(titleHeight(12)));
    // Returns the lowest grey level found in the title band, where 0 is black.
    const auto darkest = [&](const QImage& picture) {
        int lowest = 255;
        for (int y = titleBand.top(); y <= titleBand.bottom(); ++y)
            for (int x = titleBand.left(); x <= titleBand.right(); ++x) lowest = std::min(lowest, qGray(picture.pixel(x, y)));
        return lowest;
    };
    EXPECT_LT(darkest(row_.paint(cell_, QSize(320, 74), cellRect)), 80);
    row_.setData(true, itemRoles::fileMissingRole);
    // The same row with the missing-file flag set must have no title pixel darker than mid grey.
    EXPECT_GE(darkest(row_.paint(cell_, QSize(320, 74), cellRect)), 128);
}

TEST_F(ItemDescTextCellTest, MarkupInATitleIsDrawnAsItsOwnCharacters) {
    const QString title = QStringLiteral("<b>Rich</b> and <i>plain</i>");
    row_.setData(title, itemRoles::titleRole);
    const QRect cellRect(10, 5, 400, 64);
    const QImage picture = row_.paint(cell_, QSize(420, 74), cellRect);
    const int lastInk = rightmostInk(picture, QRect(10, 5, 400, qFloor(titleHeight(12))));
    // Rendered as markup, only "Rich and plain" would show; the tags themselves must appear.
    EXPECT_GT(lastInk, 10 + 2 + qCeil(titleWidth("Rich and plain<<<")));
    // The ink must also stop within the width of the full literal title.
    EXPECT_LE(lastInk, 10 + 2 + qCeil(titleWidth(title)));
}

TEST_F(ItemDescTextCellTest, NothingIsDrawnOutsideTheCell) {
    // At 30 points, a long title in a cell only 40 pixels high and 80 wide overflows in both
    // directions. Both the unselected and the selected painting are checked for clipping.
    userDefaultsExtension_::setDefaultFloatValue(30, "optFontSizeList");
    row_.setData(QStringLiteral("A title far longer than the cell is wide"), itemRoles::titleRole);
    row_.setData(2, itemRoles::labelColorNoRole);
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        const QRect cellRect(20, 15, 80, 40);
        const QImage picture = row_.paint(cell_, QSize(140, 80), cellRect, selected);
        EXPECT_GT(countPixels(picture, cellRect, isInk), 0);
        EXPECT_EQ(countMarkedOutside(picture, cellRect), 0);
    }
}

}  // namespace
}  // namespace cinebrook::testing
