/*
 * Checks the cell drawing helpers one by one: fitting a picture into a frame less its padding,
 * centring it on whole points, the label colour table and its colours, text measuring, the
 * rounded-corner path and the drawing of a coloured label behind a text. Most checks are
 * parameterised, one case per value. The label drawing check paints into a white picture and
 * probes single pixels in and around the place where the label should sit, rather than comparing
 * whole images.
 */
#include "CellAttributeExtension.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtMath>

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace cinebrook::testing {
namespace {

namespace cells = cellAttributeExtension_;

// One fit: the picture's size, the frame, the padding taken off each side of the frame, and the
// size expected back. The padding counts twice in each direction, so a 64 x 64 frame with padding
// 2 leaves a 60 x 60 area.
struct FitCase {
    QSizeF image;
    QSizeF frame;
    QSizeF padding;
    QSizeF fitted;
};

class CellImageFitTest : public ::testing::TestWithParam<FitCase> {};

// Compared as doubles because the fitted size keeps its fraction; with padding 2 x 15 the area is
// 60 x 34, and a 3 x 2 picture meets it by its height first, giving 51 x 34.
TEST_P(CellImageFitTest, KeepsTheAspectRatioInsideThePaddedFrame) {
    const FitCase& c = GetParam();
    const QSizeF fitted = cells::setCellImageSize(c.image, c.frame, c.padding);
    EXPECT_DOUBLE_EQ(fitted.width(), c.fitted.width());
    EXPECT_DOUBLE_EQ(fitted.height(), c.fitted.height());
}

// Worked case: 320 x 240 is wider than 60, so it is scaled by 60 / 320 to 60 x 45, which already
// fits the height. A picture that reaches the area in only one direction, as 30 x 60 does, is
// neither shrunk nor enlarged, and padding 2 in a 2-point frame leaves no area at all, so the
// result is held at 1 x 1.
INSTANTIATE_TEST_SUITE_P(Cases, CellImageFitTest,
                         ::testing::Values(
                             // Larger than the 60 x 60 area: shrunk by the width.
                             FitCase{{320, 240}, {64, 64}, {2, 2}, {60, 45}},
                             // Smaller in both directions: enlarged until one side meets the area.
                             FitCase{{30, 20}, {64, 64}, {2, 2}, {60, 40}},
                             FitCase{{100, 400}, {64, 64}, {2, 2}, {15, 60}},
                             FitCase{{60, 60}, {64, 64}, {2, 2}, {60, 60}},
                             // A zero size counts as 1 x 1 and is enlarged.
                             FitCase{{0, 0}, {64, 64}, {2, 2}, {60, 60}},
                             // Too wide, then still too tall after the first step.
                             FitCase{{120, 200}, {64, 64}, {2, 2}, {36, 60}},
                             // Meets the area in one direction only: left as it is.
                             FitCase{{30, 60}, {64, 64}, {2, 2}, {30, 60}},
                             // A sliver never gets a side below 1.
                             FitCase{{6000, 1}, {64, 64}, {2, 2}, {60, 1}},
                             // Padding larger than the frame leaves a 1 x 1 area.
                             FitCase{{10, 10}, {2, 2}, {2, 2}, {1, 1}},
                             // The result is not rounded.
                             FitCase{{3, 2}, {64, 64}, {2, 15}, {51, 34}},
                             FitCase{{7, 3}, {32, 32}, {1, 1}, {30, 30.0 * 3 / 7}}));

// One centring: the fitted size, the cell's frame, the expected rectangle relative to the frame's
// corner, and the same rectangle moved by the frame's top-left corner.
struct CentreCase {
    QSizeF size;
    QRectF frame;
    QRectF relative;
    QRectF absolute;
};

class CellImageCentreTest : public ::testing::TestWithParam<CentreCase> {};

// The offset comes from the unfloored size: 30 x 12.857 in a 32 x 32 frame gives a vertical offset
// of (32 − 12.857) / 2 = 9.57, kept as 9, while the height itself becomes 12; the frame's corner
// (0, 100) then moves it to 109.
TEST_P(CellImageCentreTest, CentresOnWholePointsRelativeAndInTheFrame) {
    const CentreCase& c = GetParam();
    EXPECT_EQ(cells::setCellImageRect(c.size, c.frame), c.relative);
    EXPECT_EQ(cells::setCellImageRoundRect(c.size, c.frame), c.absolute);
}

// 60 x 45 in a 64-point frame at (10, 20): offsets (64 − 60) / 2 = 2 and (64 − 45) / 2 = 9.5, kept
// as 9, so the rectangle is at (2, 9) relative and (12, 29) absolute. An 80-wide size gives (64 −
// 80) / 2 = −8.
INSTANTIATE_TEST_SUITE_P(Cases, CellImageCentreTest,
                         ::testing::Values(
                             CentreCase{{60, 45}, {10, 20, 64, 64}, {2, 9, 60, 45}, {12, 29, 60, 45}},
                             CentreCase{{61, 61}, {0, 0, 64, 64}, {1, 1, 61, 61}, {1, 1, 61, 61}},
                             // Fractional sizes are floored, and so is the offset.
                             CentreCase{{15.5, 60}, {5, 5, 64, 64}, {24, 2, 15, 60}, {29, 7, 15, 60}},
                             CentreCase{{30, 30.0 * 3 / 7}, {0, 100, 32, 32}, {1, 9, 30, 12}, {1, 109, 30, 12}},
                             // Larger than the frame: a negative offset.
                             CentreCase{{80, 40}, {10, 10, 64, 64}, {-8, 12, 80, 40}, {2, 22, 80, 40}}));

// Each entry is a name, its number and a trailing comma, in number order from 0 to 7.
TEST(LabelColorTable, ListsTheEightNamesWithTheirNumbers) {
    const QStringList expected{"None,0,",  "Red,1,",  "Orange,2,", "Yellow,3,",
                               "Green,4,", "Blue,5,", "Purple,6,", "Gray,7,"};
    EXPECT_EQ(cells::labelColorList(), expected);
}

// Number 0 has no entry; each text holds four numbers separated by colons, the same four that the
// colour test below expects from getLabelColor for that number, in red, green, blue, alpha order.
TEST(LabelColorTable, DictionaryHoldsSevenColourTextsWithoutNone) {
    const QMap<int, QString> expected{{1, "1.0:0.0:0.0:0.8"}, {2, "1.0:0.5:0.0:0.8"}, {3, "1.0:1.0:0.0:0.8"},
                                      {4, "0.0:1.0:0.0:0.8"}, {5, "0.0:0.5:1.0:0.8"}, {6, "0.5:0.0:0.5:0.8"},
                                      {7, "0.5:0.5:0.5:0.8"}};
    EXPECT_EQ(cells::labelColorDict(), expected);
}

struct LabelColorCase {
    int number;
    std::optional<std::array<double, 4>> rgba;
};

class LabelColorTest : public ::testing::TestWithParam<LabelColorCase> {};

// Numbers outside 1 to 7, here −1, 0 and 8, give no colour. Components are compared within 1e-3
// because QColor keeps them as integers, so 0.5 and 0.8 come back only close to what was given.
TEST_P(LabelColorTest, GivesTheCalibratedColourOrNone) {
    const LabelColorCase& c = GetParam();
    const std::optional<QColor> color = cells::getLabelColor(c.number);
    // An assertion rather than an expectation, so the dereferences below run only when both sides
    // agree that a colour exists.
    ASSERT_EQ(color.has_value(), c.rgba.has_value());
    if (!color) return;
    EXPECT_NEAR(color->redF(), (*c.rgba)[0], 1e-3);
    EXPECT_NEAR(color->greenF(), (*c.rgba)[1], 1e-3);
    EXPECT_NEAR(color->blueF(), (*c.rgba)[2], 1e-3);
    EXPECT_NEAR(color->alphaF(), (*c.rgba)[3], 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelColorTest,
                         ::testing::Values(LabelColorCase{-1, std::nullopt}, LabelColorCase{0, std::nullopt},
                                           LabelColorCase{1, std::array{1.0, 0.0, 0.0, 0.8}},
                                           LabelColorCase{2, std::array{1.0, 0.5, 0.0, 0.8}},
                                           LabelColorCase{3, std::array{1.0, 1.0, 0.0, 0.8}},
                                           LabelColorCase{4, std::array{0.0, 1.0, 0.0, 0.8}},
                                           LabelColorCase{5, std::array{0.0, 0.5, 1.0, 0.8}},
                                           LabelColorCase{6, std::array{0.5, 0.0, 0.5, 0.8}},
                                           LabelColorCase{7, std::array{0.5, 0.5, 0.5, 0.8}},
                                           LabelColorCase{8, std::nullopt}));

// Uses the application font; the test needs only that empty text measures nothing, that three
// letters are more than twice as wide as one, and that more letters do not change the height.
TEST(TextSize, EmptyTextIsTheZeroSizeAndLongerTextIsWider) {
    const QFont font = QGuiApplication::font();
    EXPECT_EQ(cells::sizeFromString(QString(), font), QSizeF(0, 0));
    const QSizeF one = cells::sizeFromString("M", font);
    const QSizeF three = cells::sizeFromString("MMM", font);
    EXPECT_GT(one.width(), 0);
    EXPECT_GT(one.height(), 0);
    EXPECT_GT(three.width(), 2 * one.width());
    EXPECT_DOUBLE_EQ(three.height(), one.height());
}

// Radius 50 is more than half the 40-point height, yet the bounding rectangle must still equal the
// rectangle. Points half a point inside the middle of the top and left edges lie in the path,
// while points half a point inside the top-left and bottom-right corners lie outside it, which
// shows the corners are cut.
TEST(RoundPath, StaysInTheRectangleAndCutsItsCorners) {
    const QRectF rect(10, 20, 100, 40);
    for (const qreal radius : {5.0, 8.0, 50.0}) {
        SCOPED_TRACE(radius);
        const QPainterPath path = cells::setRoundPathForRect(rect, radius);
        EXPECT_EQ(path.boundingRect(), rect);
        EXPECT_TRUE(path.contains(rect.center()));
        EXPECT_TRUE(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
        EXPECT_TRUE(path.contains(QPointF(rect.left() + 0.5, rect.center().y())));
        EXPECT_FALSE(path.contains(rect.topLeft() + QPointF(0.5, 0.5)));
        EXPECT_FALSE(path.contains(rect.bottomRight() - QPointF(0.5, 0.5)));
    }
}

// Label drawing: where the label sits for each alignment, in a white picture.
struct LabelPlacementCase {
    // Horizontal code as passed to the drawing: 1 puts the text at the left padding, 2 at the
    // right, and any other value centres it, as the expected position below is worked out.
    int align;
    // Vertical code: 1 puts the text at the bottom padding, 2 at the top, and any other value
    // centres it.
    int valign;
    // The case's description, shown with a failure through SCOPED_TRACE.
    const char* where;
};

// Loose bounds, because colour 1 is red at 0.8 opacity: over white it blends to about (255, 51,
// 51), and anti-aliased edges blend further.
bool isRed(QRgb pixel) { return qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }

class LabelPlacementTest : public ::testing::TestWithParam<LabelPlacementCase> {};

// Draws white "WW" at size 10 on label colour 1, then rebuilds where the text should be from the
// measure of the bold size-10 font, so the expected box holds only while the drawing uses that
// same font.
TEST_P(LabelPlacementTest, LabelIsFiveWiderThanTheTextOnEachSideAndAsTall) {
    const LabelPlacementCase& c = GetParam();
    SCOPED_TRACE(c.where);
    const QRectF rect(20, 10, 160, 80);
    const int hPadding = 12;
    const int vPadding = 6;
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        cells::drawLabelAndString(painter, rect, "WW", 10, Qt::white, *cells::getLabelColor(1), c.align, c.valign,
                                  hPadding, vPadding, 3.0);
    }
    const QFont bold = cells::fontOfSize(10, true);
    const QSizeF text = cells::sizeFromString("WW", bold);
    // With the 160-wide rectangle starting at 20 and padding 12, left-aligned text starts at 32,
    // and right-aligned text ends at 180 − 12 = 168.
    const qreal textX = c.align == 1 ? rect.left() + hPadding
                        : c.align == 2 ? rect.right() - text.width() - hPadding
                                       : rect.left() + (rect.width() - text.width()) / 2;
    // Bottom alignment puts the text's bottom at 90 − 6 = 84; top alignment starts it at 10 + 6 =
    // 16.
    const qreal textY = c.valign == 1 ? rect.bottom() - text.height() - vPadding
                        : c.valign == 2 ? rect.top() + vPadding
                                        : rect.top() + (rect.height() - text.height()) / 2;
    // The label is the text box widened by 5 on each side, with the text's own height.
    const QRectF label(textX - 5, textY, text.width() + 10, text.height());
    const int midY = qRound(label.center().y());
    // The 5-point margins left and right of the text are label colour.
    EXPECT_TRUE(isRed(image.pixel(qFloor(label.left()) + 2, midY)));
    EXPECT_TRUE(isRed(image.pixel(qCeil(label.right()) - 3, midY)));
    // Just outside the label in every direction is still white.
    EXPECT_EQ(image.pixel(qFloor(label.left()) - 2, midY), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(qCeil(label.right()) + 1, midY), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(qRound(label.center().x()), qFloor(label.top()) - 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(qRound(label.center().x()), qCeil(label.bottom()) + 1), qRgb(255, 255, 255));
}

// Code 7 is neither 1 nor 2, so its text is expected centred, as with code 0.
INSTANTIATE_TEST_SUITE_P(Cases, LabelPlacementTest,
                         ::testing::Values(LabelPlacementCase{2, 1, "right, bottom"},
                                           LabelPlacementCase{1, 2, "left, top"},
                                           LabelPlacementCase{0, 0, "centred"},
                                           LabelPlacementCase{7, 1, "unknown horizontal code centres"}));

}  // namespace
}  // namespace cinebrook::testing
