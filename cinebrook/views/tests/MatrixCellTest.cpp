/*
 * Checks how the grid's cells place and paint an item's picture, title, time, label, selection
 * frame, shadow and badge. Each cell is painted onto an image filled with the dark ground, and
 * pixels matching colour ranges are counted in regions taken from the cell's own layout. paint()
 * lays a cell out in a fixed frame, which asks for its thumbnail, and checks thumbnailsDecoded()
 * before drawing. Subclasses whose itemImageIfReady() reads the file on the spot give reference
 * images. Decoded, missing, corrupt, replaced and resized pictures must all end exactly as that
 * direct reading shows them.
 */
#include "LibraryGridTestSupport.h"

#include "ChapterMatrixCell.h"
#include "DecodedThumbnails.h"
#include "GalleryMatrixCell.h"
#include "RecordKeys.h"
#include "ThumbsExtension.h"
#include "ThumbsMatrixCell.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectRef;

// Every test image is filled with this colour first, so isGround finds exactly the pixels a cell
// left untouched.
const QColor ground(38, 38, 38);

// The ink tests take channel ranges rather than exact values, so pixels that scaling or
// antialiasing shifted a little still count. Every range excludes the ground colour, which is 38
// on each channel.
bool isRed(QRgb pixel) { return qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90; }
bool isBlue(QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60; }
bool isBlack(QRgb pixel) { return qRed(pixel) < 12 && qGreen(pixel) < 12 && qBlue(pixel) < 12; }
bool isWhiteInk(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200; }
// Grey ink needs a mid red with green and blue within 8 of it: (120, 124, 118) counts, while a
// tinted (120, 140, 120) does not, nor does white ink above 170.
bool isGreyInk(QRgb pixel) {
    return qRed(pixel) > 80 && qRed(pixel) < 170 && std::abs(qRed(pixel) - qGreen(pixel)) < 8 && std::abs(qRed(pixel) - qBlue(pixel)) < 8;
}
bool isOrange(QRgb pixel) { return qRed(pixel) > 180 && qGreen(pixel) > 80 && qGreen(pixel) < 150 && qBlue(pixel) < 60; }
bool isGround(QRgb pixel) { return pixel == ground.rgb(); }

// Counts matching pixels after rounding the area outward to whole pixels and clipping it to the
// image. An area partly off the image counts only its visible part, and one wholly outside gives
// 0. For example, QRectF(20.5, 10, 3, 5) becomes pixels x 20 to 23, four columns wide.
int count(const QImage& image, const QRectF& area, const std::function<bool(QRgb)>& test) {
    int found = 0;
    const QRect inside = area.toAlignedRect().intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test(image.pixel(x, y))) ++found;
    return found;
}

// Averages each channel over an inclusive pixel rectangle with integer division. The area is not
// clipped, so callers pass one inside the image and not empty, since an empty one would divide by
// a zero pixel count.
QColor meanColour(const QImage& image, const QRect& area) {
    qint64 red = 0, green = 0, blue = 0, pixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel), green += qGreen(pixel), blue += qBlue(pixel), ++pixels;
        }
    return QColor(int(red / pixels), int(green / pixels), int(blue / pixels));
}

// Sums the absolute channel differences, from 0 for equal colours up to 765; the tests treat 25 as
// the line between the same picture and another.
int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Cells over imported fixture movies, painted on the grid's dark ground; the default cell
// size 125 in a frame of 136 x 125 as in a grid of 700 points.
class MatrixCellTest : public LibraryGridTest {
public:
    // The frame every cell is laid out in; it lies inside the 180 x 150 image that paint() draws
    // by default.
    static constexpr QRectF frame{20, 10, 136, 125};

protected:

    // Imports one copy of the fixture clip, which clip() then takes as the first arranged record.
    void SetUp() override {
        LibraryGridTest::SetUp();
        importCopies(1, "clip.mp4");
    }
    ObjectRef clip() { return arranged().front(); }
    // The cell as drawn once its picture has come.
    static QImage paint(MatrixCell& cell, const QSize& size = QSize(180, 150)) {
        // Layout comes first because laying the cell out is what asks for its picture. The decode
        // must then have finished, or the cell would draw its placeholder; a failed wait is
        // recorded, but the drawing still goes ahead.
        cell.layout(frame);
        EXPECT_TRUE(thumbnailsDecoded());
        QImage image(size, QImage::Format_RGB32);
        image.fill(ground);
        QPainter painter(&image);
        cell.drawInterior(painter, frame);
        return image;
    }
    // Replaces the item's thumbnail with a plain picture of that size.
    void writeThumbnail(const ObjectRef& record, QSize size, const QColor& colour = QColor(0, 160, 0)) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        // The thumbnail lives at a path built from the record's unique id. Saving a PNG there and
        // waiting until that path is decoded makes the new picture the one later cells get.
        const QString path = thumbsExtension_::getThumbsImagePath(record->stringValue(recordKeys::uniqueId));
        ASSERT_TRUE(picture.save(path, "PNG"));
        ASSERT_TRUE(thumbnailDecoded(path));
    }
};

TEST_F(MatrixCellTest, A320By240ThumbnailIsFittedCentredAndRaisedWithTitleAndTimeBelow) {
    writeThumbnail(clip(), QSize(320, 240));
    ThumbsMatrixCell cell(clip(), 0, true, true);
    // The 125 square is centred in the 136-wide frame: 20 + (136 - 125) / 2 = 25.5. The picture
    // gets 125 - 2 x 6 = 113 of width, so 320 x 240 scales to 113 x 240 x 113 / 320 = 84.75. The
    // drawn rect keeps 84 of that height and starts at 10 + 20 - 13 = 17, with the text column 5
    // below it and as wide as the picture.
    const auto layout = cell.layout(frame);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->box, QRectF(25.5, 10, 125, 125)) << "the cell size square centred in the frame";
    EXPECT_EQ(layout->imageSize, QSizeF(113, 84.75));
    EXPECT_EQ(*layout->imageRect, QRectF(25.5 + 6, 10 + 20 - 13, 113, 84));
    EXPECT_EQ(layout->textColumn.top(), layout->imageRect->bottom() + 5);
    EXPECT_EQ(layout->textColumn.left(), 25.5 + 6);
    EXPECT_EQ(layout->textColumn.width(), 113);
    EXPECT_TRUE(layout->drawsTitle);
    EXPECT_TRUE(layout->drawsTime);
}

// The picture is read at the first paint and then kept, so a later thumbnail change reaches only a
// newly built cell.
TEST_F(MatrixCellTest, TheThumbnailIsReadOnceAtTheFirstDrawing) {
    ThumbsMatrixCell cell(clip(), 0, true, true);
    EXPECT_FALSE(cell.hasReadImage());
    const QImage first = paint(cell);
    EXPECT_TRUE(cell.hasReadImage());
    writeThumbnail(clip(), QSize(320, 240), Qt::magenta);
    EXPECT_EQ(paint(cell), first) << "kept for the cell's life";
    ThumbsMatrixCell rebuilt(clip(), 0, true, true);
    EXPECT_NE(paint(rebuilt), first) << "a new cell shows the new picture";
}

// One row of the look table: the kind of cell, its selection and file state, and the marks the
// painted image must then show.
struct LookCase {
    const char* what;
    bool gallery;
    bool selected;
    bool exists;
    bool blueFrame;
    bool shadow;
    bool badge;
    bool whiteTitle;
};

// Lets GoogleTest name each parameter by its description in test output.
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.what; }

class MatrixCellLookTest : public MatrixCellTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(MatrixCellLookTest, SelectionShadowBadgeAndTitleInk) {
    const LookCase& c = GetParam();
    writeThumbnail(clip(), QSize(320, 240));
    std::unique_ptr<RecordMatrixCell> cell;
    if (c.gallery) cell = std::make_unique<GalleryMatrixCell>(clip(), 0, true, c.exists);
    else cell = std::make_unique<ThumbsMatrixCell>(clip(), 0, true, c.exists);
    cell->setIsSelected(c.selected);
    const QImage image = paint(*cell);
    const QRectF picture = *cell->layout(frame)->imageRect;
    const QRectF title = cell->layout(frame)->textColumn;

    // A 3-pixel strip just left of the picture, inset 10 at top and bottom, holds the blue
    // selection frame when there is one.
    const QRectF leftMargin(picture.left() - 4, picture.top() + 10, 3, picture.height() - 20);
    EXPECT_EQ(count(image, leftMargin, isBlue) > 0, c.blueFrame);
    // A 3-pixel strip right of the picture, starting 10 below its top, takes the shadow; more than
    // 20 black pixels there count as a shadow.
    const QRectF shadowStrip(picture.right() + 1, picture.top() + 10, 3, picture.height() - 10);
    EXPECT_EQ(count(image, shadowStrip, isBlack) > 20, c.shadow);
    // With neither frame nor shadow, every pixel of the strip must keep the ground colour: 3
    // columns by the picture height less 10.
    if (!c.blueFrame && !c.shadow) {
        EXPECT_EQ(count(image, shadowStrip, isGround), 3 * int(picture.height() - 10)) << "nothing beside the picture";
    }
    // The red badge belongs in the picture's lower-right corner only, and the upper-left corner
    // must stay free of red.
    const QRectF lowerRight(picture.right() - 30, picture.bottom() - 20, 30, 20);
    const QRectF upperLeft(picture.left(), picture.top(), 40, 30);
    EXPECT_EQ(count(image, lowerRight, isRed) > 20, c.badge);
    EXPECT_EQ(count(image, upperLeft, isRed), 0);
    // The title is white ink, or grey ink when whiteTitle is false, which in the table is each
    // missing-file case.
    EXPECT_EQ(count(image, title, isWhiteInk) > 10, c.whiteTitle);
    if (!c.whiteTitle) {
        EXPECT_GT(count(image, title, isGreyInk), 10) << "grey, not white";
    }
}

// Library cells cast a shadow unless selected, and gallery cells never do. Selection swaps the
// shadow for the blue frame, while a missing file adds the red badge and turns the title grey.
INSTANTIATE_TEST_SUITE_P(
    Cells, MatrixCellLookTest,
    ::testing::Values(LookCase{"library, plain", false, false, true, false, true, false, true},
                      LookCase{"library, selected", false, true, true, true, false, false, true},
                      LookCase{"library, file missing", false, false, false, false, true, true, false},
                      LookCase{"gallery, plain: no shadow", true, false, true, false, false, false, true},
                      LookCase{"gallery, selected", true, true, true, true, false, false, true},
                      LookCase{"gallery, file missing", true, false, false, false, false, true, false}));

TEST_F(MatrixCellTest, TheLabelColourSitsBehindTheTitleOnlyWhenThereIsOne) {
    ThumbsMatrixCell cell(clip(), 0, true, true);
    // Label number 0 gives no label rect and no orange in the title column.
    clip()->setValue(recordKeys::labelColorNo, 0);
    const QRectF title = cell.layout(frame)->textColumn;
    EXPECT_FALSE(cell.layout(frame)->labelRect);
    EXPECT_EQ(count(paint(cell), title, isOrange), 0);

    // Label number 2 gives a rect as tall as the title column but only as wide as the short title,
    // painted orange.
    clip()->setValue(recordKeys::labelColorNo, 2);
    const QRectF label = *cell.layout(frame)->labelRect;
    EXPECT_LT(label.width(), title.width()) << "a short title has a short label";
    EXPECT_EQ(label.height(), title.height());
    EXPECT_GT(count(paint(cell), label, isOrange), 20);
}

TEST_F(MatrixCellTest, ALongTitleIsShortenedAndItsLabelStaysInTheColumn) {
    clip()->setValue(recordKeys::labelColorNo, 2);
    clip()->setValue(recordKeys::title, QStringLiteral("A very long title that no column of this grid could ever hold.mp4"));
    ThumbsMatrixCell cell(clip(), 0, true, true);
    const auto layout = cell.layout(frame);
    // A title too long for the column is shortened, and its label is clamped to the column itself.
    EXPECT_EQ(*layout->labelRect, layout->textColumn);
    const QImage image = paint(cell);
    // Orange counted over a band the whole image wide must equal orange inside the column alone,
    // so no label paint spills sideways.
    const QRectF band(0, layout->textColumn.top(), image.width(), layout->textColumn.height());
    EXPECT_EQ(count(image, band, isOrange), count(image, layout->textColumn, isOrange));
    EXPECT_GT(count(image, layout->textColumn, isOrange), 100);
}

// A cell with no record and index -1 draws nothing, even when selected, and has no layout. A cell
// whose record is deleted after it was built also leaves the ground untouched.
TEST_F(MatrixCellTest, ABlankCellOrADeletedRecordPaintsNothing) {
    ThumbsMatrixCell blank(nullptr, -1, false, false);
    blank.setIsSelected(true);
    QImage empty(180, 150, QImage::Format_RGB32);
    empty.fill(ground);
    EXPECT_EQ(paint(blank), empty);
    EXPECT_FALSE(blank.layout(frame));

    ThumbsMatrixCell deleted(clip(), 0, true, true);
    ASSERT_TRUE(context()->deleteObject(clip()));
    EXPECT_EQ(paint(deleted), empty);
}

// The play time to set, the placeholder resource expected, and the one it must not look like.
struct PlaceholderCase {
    const char* what;
    qint64 playTime;
    const char* expected;
    const char* other;
};

void PrintTo(const PlaceholderCase& c, std::ostream* out) { *out << c.what; }

class MatrixCellPlaceholderTest : public MatrixCellTest, public ::testing::WithParamInterface<PlaceholderCase> {};

// Without a thumbnail file the cell shows the sound picture for a song, else the no-image one.
TEST_P(MatrixCellPlaceholderTest, ItemsWithoutAThumbnailShowTheirPlaceholder) {
    const PlaceholderCase& c = GetParam();
    // Removing the thumbnail file and clearing hasImage leaves the cell only its placeholder to
    // draw.
    ASSERT_TRUE(QFile::remove(thumbsExtension_::getThumbsImagePath(clip()->stringValue(recordKeys::uniqueId))));
    clip()->setValue(recordKeys::hasImage, false);
    clip()->setValue(recordKeys::playTime, c.playTime);
    ThumbsMatrixCell cell(clip(), 0, true, true);
    const QImage image = paint(cell);
    // Both means skip an 8-pixel border, so blending at the edges does not move them.
    const QRect inside = cell.layout(frame)->imageRect->toAlignedRect().adjusted(8, 8, -8, -8);
    // Scales a placeholder resource to the layout's image size, ignoring aspect, and takes its
    // inner mean for comparison.
    const auto placeholderMean = [&](const char* name) {
        const QImage picture = QImage(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)))
                                   .scaled(cell.layout(frame)->imageSize.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                   .convertToFormat(QImage::Format_RGB32);
        return meanColour(picture, picture.rect().adjusted(8, 8, -8, -8));
    };
    const QColor drawn = meanColour(image, inside);
    // The drawn picture must lie within 25 of the expected placeholder and further than 25 from
    // the other, so the two cannot both match.
    EXPECT_LT(colourDistance(drawn, placeholderMean(c.expected)), 25);
    EXPECT_GT(colourDistance(drawn, placeholderMean(c.other)), 25);
}

// A play time of 2 picks the sound picture; 0 picks the no-image one.
INSTANTIATE_TEST_SUITE_P(Items, MatrixCellPlaceholderTest,
                         ::testing::Values(PlaceholderCase{"sound only", 2, "image_sound", "image_noimage"},
                                           PlaceholderCase{"no play time", 0, "image_noimage", "image_sound"}));

// A chapter entry with no image but with a play time gets the sound picture. Its box is the frame
// inset 2.5 on every side, (22.5, 12.5, 131, 120), not a centred square. It draws no time, no
// label and no shadow, and its title is the entry's time string in white ink.
TEST_F(MatrixCellTest, AChapterCellOfASoundOnlyItemShowsTheSoundPictureAndItsTimeAsTitle) {
    ChapterListEntry entry;
    entry.uniqueId = clip()->stringValue(recordKeys::uniqueId);
    entry.chapterId = QStringLiteral("1");
    entry.title = QStringLiteral("0:01");
    entry.timeSec = 1;
    entry.playTime = 2;
    entry.hasImage = false;
    ChapterMatrixCell cell(entry, 0, true, true);
    const auto layout = cell.layout(frame);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->box, frame.adjusted(2.5, 2.5, -2.5, -2.5));
    EXPECT_FALSE(layout->drawsTime);
    EXPECT_FALSE(layout->labelRect);
    const QImage image = paint(cell);
    const QImage sound = QImage(QStringLiteral(":/images/image_sound.png"))
                             .scaled(layout->imageSize.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(colourDistance(meanColour(image, layout->imageRect->toAlignedRect().adjusted(8, 8, -8, -8)),
                             meanColour(sound, sound.rect().adjusted(8, 8, -8, -8))),
              25);
    EXPECT_GT(count(image, layout->textColumn, isWhiteInk), 10);
    const QRectF shadowStrip(layout->imageRect->right() + 1, layout->imageRect->top() + 10, 3, 30);
    EXPECT_EQ(count(image, shadowStrip, isBlack), 0);
}

// A grid cell as it was before thumbnails were decoded by workers: the file read on the spot.
class ReadOnTheSpotCell : public ThumbsMatrixCell {
public:
    using ThumbsMatrixCell::ThumbsMatrixCell;

protected:
    // Answers with itemImage() directly, so this cell is the reference for what reading the file
    // on the spot paints.
    std::optional<QIcon> itemImageIfReady() const override { return itemImage(); }
};

// Paints with no layout call and no wait, showing exactly what the cell holds at this moment.
QImage paintAtOnce(MatrixCell& cell) {
    QImage image(QSize(180, 150), QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    cell.drawInterior(painter, MatrixCellTest::frame);
    return image;
}

// Matches only exact mid grey, the grey these tests count to recognise the placeholder.
bool isPlaceholderGrey(QRgb pixel) { return qRed(pixel) == 0x80 && qGreen(pixel) == 0x80 && qBlue(pixel) == 0x80; }

TEST_F(MatrixCellTest, APlaceholderIsDrawnAtOnceThenExactlyTheDecodedThumbnail) {
    // The magenta version is decoded first, so the cache holds a picture for the same path that
    // must not be shown for the newer file.
    writeThumbnail(clip(), QSize(320, 180), Qt::magenta);
    // A new version of the file, not yet decoded: the cache keys pictures by file time too.
    const QString path = thumbsExtension_::getThumbsImagePath(clip()->stringValue(recordKeys::uniqueId));
    QImage picture(QSize(320, 180), QImage::Format_RGB32);
    picture.fill(QColor(0, 160, 0));
    ASSERT_TRUE(picture.save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();

    // The first paint, made without waiting, must show placeholder grey and neither the new green
    // nor the earlier magenta.
    ThumbsMatrixCell cell(clip(), 0, true, true);
    const QImage first = paintAtOnce(cell);
    EXPECT_FALSE(cell.hasImage());
    const auto placed = cell.layout(frame);
    ASSERT_TRUE(placed && placed->imageRect);
    EXPECT_GT(count(first, placed->imageRect->adjusted(2, 2, -2, -2), isPlaceholderGrey), 0);
    EXPECT_EQ(count(first, *placed->imageRect, [](QRgb pixel) { return qGreen(pixel) > 140 && qRed(pixel) < 40; }), 0);
    EXPECT_EQ(count(first, *placed->imageRect, [](QRgb pixel) { return qRed(pixel) > 200 && qBlue(pixel) > 200 && qGreen(pixel) < 60; }), 0)
        << "not the older version of the file";

    // Once decoding has finished, the same cell must match, pixel for pixel, a cell that read the
    // file itself, and must report its image.
    ASSERT_TRUE(thumbnailsDecoded());
    ReadOnTheSpotCell readAtOnce(clip(), 0, true, true);
    EXPECT_EQ(paintAtOnce(cell), paintAtOnce(readAtOnce));
    EXPECT_TRUE(cell.hasImage());
}

// Layout before and after decoding must give the same picture and text rects, so the placeholder
// is sized like the thumbnail and nothing moves when the picture arrives.
TEST_F(MatrixCellTest, ThePlaceholderHasTheThumbnailsShapeSoTheTitleStaysPut) {
    // The fixture clip's thumbnail was made from its frame, shrunk into the thumbnail box.
    ThumbsMatrixCell cell(clip(), 0, true, true);
    const auto before = cell.layout(frame);
    ASSERT_TRUE(thumbnailsDecoded());
    const auto after = cell.layout(frame);
    ASSERT_TRUE(before && after && cell.hasImage());
    EXPECT_EQ(before->imageRect, after->imageRect);
    EXPECT_EQ(before->textColumn, after->textColumn);
}

// A gallery cell as it was: its file read on the spot, its picture cut while painting.
class ReadOnTheSpotGalleryCell : public GalleryMatrixCell {
public:
    using GalleryMatrixCell::GalleryMatrixCell;

protected:
    // Reads the picture at once, giving the reference for the worker-cut gallery picture.
    std::optional<QIcon> itemImageIfReady() const override { return itemImage(); }
};

// Uses a larger canvas than paintAtOnce so that the 230 x 200 frame fits.
QImage paintInFrame(MatrixCell& cell, const QRectF& cellFrame) {
    QImage image(QSize(260, 220), QImage::Format_RGB32);
    image.fill(ground);
    QPainter painter(&image);
    cell.drawInterior(painter, cellFrame);
    return image;
}

// The picture drawn through its rounded outline straight from the pixmap, as a painter does.
QImage cutThroughAClip(const QPixmap& picture, const ThumbnailDecodeCache::Cut& cut) {
    QImage made(cut.rectSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Outside the rounded outline the result stays transparent; inside it, the picture is scaled
    // to cut.imageSize from the origin.
    made.fill(Qt::transparent);
    QPainter painter(&made);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(QPointF(0, 0), cut.rectSize), cut.cornerRadius, cut.cornerRadius);
    painter.setClipPath(outline);
    painter.drawPixmap(QRectF(QPointF(0, 0), cut.imageSize), picture, QRectF(picture.rect()));
    return made;
}

TEST_F(MatrixCellTest, TheWorkersCutThePictureForEachSizeExactlyAsPaintingItOnTheSpotDoes) {
    const QRectF small{20, 10, 136, 125};
    const QRectF large{20, 10, 230, 200};
    ThumbnailDecodeCache& cache = ThumbnailDecodeCache::shared();
    // Clearing the shared cache makes this cell's layout the only request, so the rounded cut
    // found afterwards is the worker's.
    cache.clear();
    GalleryMatrixCell cell(clip(), 0, true, true);
    cell.layout(small);  // asks for the picture, with where it goes
    ASSERT_TRUE(thumbnailsDecoded());

    const QString path = thumbsExtension_::getThumbsImagePath(clip()->stringValue(recordKeys::uniqueId));
    const QPixmap picture = ThumbnailDecodeCache::naturalPixmap(*cache.icon(path));
    // The cut for the small frame less 5 on every side, 126 x 115. roundedPicture must already
    // hold it and match clipping with a painter pixel for pixel.
    const ThumbnailDecodeCache::Cut cut =
        ThumbnailDecodeCache::cutFor(picture, {small.adjusted(5, 5, -5, -5).size(), QSizeF(6, 15), 5, 1});
    const std::optional<QPixmap> madeByWorker = cache.roundedPicture(picture, cut);
    ASSERT_TRUE(madeByWorker) << "cut before the cell's first paint after the picture came";
    EXPECT_EQ(madeByWorker->toImage(), cutThroughAClip(picture, cut));

    ReadOnTheSpotGalleryCell readAtOnce(clip(), 0, true, true);
    EXPECT_EQ(paintInFrame(cell, small), paintInFrame(readAtOnce, small));

    // A new frame size needs a new cut; painted before that cut is ready, the cell must reuse the
    // earlier one.
    const QImage whileCutting = paintInFrame(cell, large);
    // The placeholder would fill thousands of pixels; the clip's own frame has a few of its grey.
    EXPECT_LT(count(whileCutting, large, isPlaceholderGrey), 200) << "the old cut stands in, not the placeholder";
    ASSERT_TRUE(thumbnailsDecoded());
    ReadOnTheSpotGalleryCell readAtOnceLarge(clip(), 0, true, true);
    // After the new cut arrives, the large painting matches on-the-spot reading and differs from
    // the small one.
    EXPECT_EQ(paintInFrame(cell, large), paintInFrame(readAtOnceLarge, large));
    EXPECT_NE(paintInFrame(cell, large), paintInFrame(cell, small));
}

// A null array writes no file at all; any other array, even an empty one, becomes the file's
// contents.
struct UnreadableCase {
    const char* what;
    QByteArray contents;  // none: no file at all
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.what; }

class MatrixCellUnreadableTest : public MatrixCellTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(MatrixCellUnreadableTest, AMissingOrCorruptThumbnailEndsAsReadingItOnTheSpotShowedIt) {
    const QString path = thumbsExtension_::getThumbsImagePath(clip()->stringValue(recordKeys::uniqueId));
    // Any thumbnail from the import is removed before the case's own contents, if any, are
    // written.
    QFile::remove(path);
    if (!GetParam().contents.isNull()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(GetParam().contents);
    }
    ThumbsMatrixCell cell(clip(), 0, true, true);
    ReadOnTheSpotCell readAtOnce(clip(), 0, true, true);
    // paint() waits for decoding and paintAtOnce() does not, yet both must give the same image, so
    // a failed read ends as on-the-spot reading shows it.
    EXPECT_EQ(paint(cell), paintAtOnce(readAtOnce));
}

// The cut-short contents pass their length of 20 explicitly because the literal holds zero bytes,
// at which a plain char pointer constructor would stop.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixCellUnreadableTest,
                         ::testing::Values(UnreadableCase{"missing", QByteArray()},
                                           UnreadableCase{"not a picture", QByteArray("not a PNG at all")},
                                           UnreadableCase{"cut short", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\x40", 20)}));

}  // namespace
}  // namespace cinebrook::testing
