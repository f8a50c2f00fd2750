/*
 * Tests the cell delegate that draws an optional icon, a title and a coloured label in a row. A
 * painting harness holds one row's role data, paints the cell into an image, and supplies the
 * style option and model index. Results are checked by counting pixels that pass colour predicates
 * inside or outside given rectangles. Pure geometry is tested directly through the static
 * icon-frame function.
 */
#include "CellPainting.h"
#include "ImageAndTextCell.h"
#include "ItemRoles.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QtMath>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

// The thresholds let pixels blended by antialiasing or selection still count or not count as a
// whole.
bool isBlue(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60; }
// The label colour set with labelColorNoRole 3 is expected to pass this check.
bool isYellowLabel(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) < 120; }

// A solid 16×16 icon makes every icon pixel blue, so exact counts like 16 * 16 are possible.
QIcon solidBlueIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::blue);
    return QIcon(pixmap);
}

class ImageAndTextCellTest : public ::testing::Test {
protected:
    CellPainting row_;
    ImageAndTextCell cell_;
};

struct IconFrameCase {
    QRect cellFrame;
    QSize iconSize;
    QRect expected;
};

class IconFrameTest : public ::testing::TestWithParam<IconFrameCase> {};

TEST_P(IconFrameTest, IconSitsThreePointsInAndCentredVertically) {
    const IconFrameCase& c = GetParam();
    EXPECT_EQ(ImageAndTextCell::imageFrameForCellFrame(c.cellFrame, c.iconSize), c.expected);
}

// From cell {10, 20, 200, 20} with a 16×16 icon: x = 10 + 3 = 13, the vertical gap 20 − 16 = 4
// halves to 2, giving y 22. Height 21 leaves a gap of 5 and the offset rounds up to 3, giving 23.
// An empty icon size yields an empty frame.
INSTANTIATE_TEST_SUITE_P(Cases, IconFrameTest,
                         ::testing::Values(IconFrameCase{{10, 20, 200, 20}, {16, 16}, {13, 22, 16, 16}},
                                           // An odd gap rounds the top offset up.
                                           IconFrameCase{{10, 20, 200, 21}, {16, 16}, {13, 23, 16, 16}},
                                           IconFrameCase{{0, 0, 100, 40}, {32, 24}, {3, 8, 32, 24}},
                                           IconFrameCase{{10, 20, 200, 20}, {}, {}}));

// An empty title: the label is as wide as the row is tall, plus the icon part with an icon.
struct EmptyTitleLabelCase {
    bool withIcon;
    int labelWidth;
};

class EmptyTitleLabelTest : public ImageAndTextCellTest, public ::testing::WithParamInterface<EmptyTitleLabelCase> {};

TEST_P(EmptyTitleLabelTest, LabelOfAnEmptyTitleIsAsWideAsTheRowIsTall) {
    const EmptyTitleLabelCase& c = GetParam();
    row_.setData(QString(), itemRoles::titleRole);
    row_.setData(3, itemRoles::labelColorNoRole);
    if (c.withIcon) row_.setData(solidBlueIcon(), itemRoles::iconRole);
    const QRect cellRect(0, 0, 200, 20);
    const QImage picture = row_.paint(cell_, QSize(200, 20), cellRect);
    // Samples at mid-row height just inside and just past the expected right edge of the label.
    EXPECT_TRUE(isYellowLabel(picture.pixel(c.labelWidth - 2, 10)));
    EXPECT_TRUE(isWhite(picture.pixel(c.labelWidth + 1, 10)));
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyTitleLabelTest,
                         ::testing::Values(EmptyTitleLabelCase{false, 20},
                                           EmptyTitleLabelCase{true, 20 + 16 + ImageAndTextCell::blankText}));

TEST_F(ImageAndTextCellTest, LabelCoversIconAndTitleAndIsLimitedToTheRow) {
    const QFont font = QApplication::font();
    row_.setData(QStringLiteral("Playlist"), itemRoles::titleRole);
    row_.setData(3, itemRoles::labelColorNoRole);
    row_.setData(solidBlueIcon(), itemRoles::iconRole);
    // Label width is the rounded-up title advance plus 6, the 16-wide icon and blankText; the
    // first strip sits just inside that edge and the second checks nothing yellow beyond it.
    const int labelWidth = qCeil(QFontMetricsF(font).horizontalAdvance("Playlist")) + 6 + 16 + ImageAndTextCell::blankText;
    const QRect cellRect(0, 0, 200, 20);
    QImage picture = row_.paint(cell_, QSize(200, 20), cellRect);
    EXPECT_GT(countPixels(picture, QRect(labelWidth - 4, 4, 2, 12), isYellowLabel), 0);
    EXPECT_EQ(countPixels(picture, QRect(labelWidth + 2, 0, 200, 20), isYellowLabel), 0);

    // The cell starts at x 10 and ends before the label would, so the label must reach the cell's
    // last column and stop there.
    const QRect narrowCell(10, 0, labelWidth - 10, 20);
    picture = row_.paint(cell_, QSize(labelWidth + 10, 20), narrowCell);
    EXPECT_GT(countPixels(picture, QRect(narrowCell.right(), 8, 1, 4), isYellowLabel), 0);
    EXPECT_EQ(countMarkedOutside(picture, narrowCell), 0);
}

TEST_F(ImageAndTextCellTest, IconIsDrawnAtItsFrameAndTheTitleRightOfIt) {
    row_.setData(QStringLiteral("WWWW"), itemRoles::titleRole);
    row_.setData(solidBlueIcon(), itemRoles::iconRole);
    const QRect cellRect(10, 20, 200, 24);
    const QImage picture = row_.paint(cell_, QSize(220, 54), cellRect);
    const QRect iconFrame = ImageAndTextCell::imageFrameForCellFrame(cellRect, {16, 16});
    EXPECT_EQ(countPixels(picture, iconFrame, isBlue), 16 * 16);
    // The whole-image count equals the frame count, so the icon is drawn once, unscaled, only at
    // its frame.
    EXPECT_EQ(countPixels(picture, QRect(0, 0, 220, 54), isBlue), 16 * 16);
    const QRect titlePart(QPoint(iconFrame.right() + 1, cellRect.top()), cellRect.bottomRight());
    // The three-point inset left of the icon must stay free of ink.
    EXPECT_EQ(countPixels(picture, QRect(QPoint(cellRect.left(), cellRect.top()), QPoint(iconFrame.left() - 1, cellRect.bottom())), isInk), 0);
    EXPECT_GT(countPixels(picture, titlePart, isInk), 0);
}

TEST_F(ImageAndTextCellTest, MarkupInATitleIsDrawnAsItsOwnCharacters) {
    const QString title = QStringLiteral("<b>Rich</b> and <i>plain</i>");
    row_.setData(title, itemRoles::titleRole);
    const QRect cellRect(0, 0, 400, 24);
    const QImage picture = row_.paint(cell_, QSize(400, 24), cellRect);
    const QFontMetricsF metrics(QApplication::font());
    // Rendered as markup, only "Rich and plain" would show; the tags themselves must appear.
    EXPECT_GT(rightmostInk(picture, cellRect), qCeil(metrics.horizontalAdvance("Rich and plain<<<")));
}

TEST_F(ImageAndTextCellTest, IconWidensTheCellAndTheEditorStartsRightOfTheIcon) {
    row_.setData(QStringLiteral("Playlist"), itemRoles::titleRole);
    const QStyleOptionViewItem option = CellPainting::optionFor(QRect(10, 20, 200, 24));
    const QSize withoutIcon = cell_.sizeHint(option, row_.index());
    QWidget view;
    // Parented to view, so it is deleted with it.
    auto* editor = new QLineEdit(&view);
    cell_.updateEditorGeometry(editor, option, row_.index());
    const QRect editorWithoutIcon = editor->geometry();

    row_.setData(solidBlueIcon(), itemRoles::iconRole);
    const QSize withIcon = cell_.sizeHint(option, row_.index());
    cell_.updateEditorGeometry(editor, option, row_.index());
    // The icon adds exactly its 16 width to the hint and nothing to the height.
    EXPECT_EQ(withIcon.width(), withoutIcon.width() + 16);
    EXPECT_EQ(withIcon.height(), withoutIcon.height());
    // The editor's right edge stays at 210 in both cases; only its left side moves, by 16 plus
    // blankText.
    EXPECT_EQ(editor->geometry(), QRect(10 + 16 + ImageAndTextCell::blankText, 20, 200 - 16 - ImageAndTextCell::blankText, 24));
    EXPECT_EQ(editorWithoutIcon, QRect(10 + ImageAndTextCell::blankText, 20, 200 - ImageAndTextCell::blankText, 24));
}

TEST_F(ImageAndTextCellTest, NothingIsDrawnOutsideTheCell) {
    row_.setData(QStringLiteral("A playlist title longer than the cell"), itemRoles::titleRole);
    row_.setData(6, itemRoles::labelColorNoRole);
    row_.setData(solidBlueIcon(), itemRoles::iconRole);
    // Selected painting is checked as well.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        // At 12 high the cell is shorter than the 16-high icon, so the icon must be clipped to the
        // cell and not simply skipped.
        const QRect cellRect(20, 15, 60, 12);
        const QImage picture = row_.paint(cell_, QSize(100, 40), cellRect, selected);
        EXPECT_GT(countPixels(picture, cellRect, isBlue), 0);
        EXPECT_EQ(countMarkedOutside(picture, cellRect), 0);
    }
}

}  // namespace
}  // namespace cinebrook::testing
