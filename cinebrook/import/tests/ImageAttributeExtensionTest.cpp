/*
 * Checks the image helpers of the import: the rule that fits an image size into a square box, PNG
 * writing with and without interlacing, and grey conversion. The PNG tests write into a scratch
 * folder made for each test. They read the file back with QImage and pngInterlaceMethod, so both
 * the stored pixels and the header byte are checked.
 */
#include "ImageAttributeExtension.h"
#include "ScratchFolder.h"
#include "TestMovies.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

namespace images = imageAttributeExtension_;

// One fit example: an image size, the side of the square box it is fitted into, and the size the
// fit rule must return.
struct FitCase {
    const char* name;
    QSizeF image;
    qreal box;
    QSizeF fitted;
};

// Lets gtest show a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, ScalesTheLongerSideToTheBox) {
    const FitCase& c = GetParam();
    // The box is square, so the scale is box over the longer side: 1920x1080 into 150 scales by
    // 150/1920 = 0.078125, which gives a height of 84.375.
    EXPECT_EQ(images::setScaledImageSize(c.image, QSizeF(c.box, c.box)), c.fitted);
}

// Zero sides count as one before scaling, so 100x0 fits as 100x1 to 150x1.5, and 0x0 fits as a
// square. For 3000x10 into 100 the height would be about 0.33, and it is raised to 1.
INSTANTIATE_TEST_SUITE_P(Sizes, FitRule,
                         ::testing::Values(FitCase{"FullHdIntoDefaultBox", {1920, 1080}, 150, {150, 84.375}},
                                           FitCase{"FourThreeIntoDefaultBox", {320, 240}, 150, {150, 112.5}},
                                           FitCase{"PortraitIntoSmallBox", {240, 320}, 100, {75, 100}},
                                           FitCase{"SquareTakesTheHeight", {50, 50}, 200, {200, 200}},
                                           FitCase{"SmallImageIsEnlarged", {80, 60}, 100, {100, 75}},
                                           FitCase{"ZeroHeightCountsAsOne", {100, 0}, 150, {150, 1.5}},
                                           FitCase{"NothingCountsAsOneByOne", {0, 0}, 100, {100, 100}},
                                           FitCase{"ThinResultIsAtLeastOne", {3000, 10}, 100, {100, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 64x48 test picture whose hue grows with x (0 to 315 degrees) and whose brightness grows with y
// (40 to 228), so neighbouring pixels differ and a lossless round trip can be compared exactly.
QImage colourBars(QImage::Format format) {
    QImage image(64, 48, format);
    image.fill(Qt::transparent);
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 48; ++y) image.setPixelColor(x, y, QColor::fromHsv(x * 5, 255, 40 + y * 4, 255));
    return image;
}

class PngWriting : public ::testing::TestWithParam<bool> {
protected:
    platform::testpeers::ScratchFolder scratch_;
    // This member is built after scratch_, which is declared first, so the folder already exists
    // when the path is taken from it.
    QString path_ = QString::fromStdString((scratch_.path() / "picture.png").string());
};

TEST_P(PngWriting, WritesThePixelsInterlacedAsAsked) {
    const QImage image = colourBars(QImage::Format_RGB888);

    ASSERT_TRUE(images::saveImageAsPng(image, path_, GetParam()));

    // The header byte is 1 for Adam7 interlacing and 0 for none.
    EXPECT_EQ(pngInterlaceMethod(path_), GetParam() ? 1 : 0);
    // Comparing after converting to the same format checks that the pixels were stored without
    // loss.
    EXPECT_EQ(QImage(path_).convertToFormat(QImage::Format_RGB888), image);
}

TEST_P(PngWriting, ReplacesAnOlderFileAndLeavesNothingElse) {
    ASSERT_TRUE(images::saveImageAsPng(colourBars(QImage::Format_RGB888), path_, GetParam()));
    const QImage second(10, 20, QImage::Format_RGB888);

    ASSERT_TRUE(images::saveImageAsPng(second, path_, GetParam()));

    EXPECT_EQ(QImage(path_).size(), QSize(10, 20));
    // Hidden files are listed too, so no temporary or leftover file may remain beside the replaced
    // picture.
    EXPECT_EQ(QFileInfo(path_).dir().entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
}

TEST_P(PngWriting, FailsIntoAMissingFolder) {
    const QString missing = QFileInfo(path_).dir().filePath("absent/picture.png");

    EXPECT_FALSE(images::saveImageAsPng(colourBars(QImage::Format_RGB888), missing, GetParam()));
    // A failed write must leave no partial file behind.
    EXPECT_FALSE(QFile::exists(missing));
}

INSTANTIATE_TEST_SUITE_P(Interlacing, PngWriting, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Interlaced" : "Progressive"; });

TEST(PngWriting, KeepsTransparency) {
    platform::testpeers::ScratchFolder scratch;
    const QString path = QString::fromStdString((scratch.path() / "alpha.png").string());
    QImage image = colourBars(QImage::Format_ARGB32);
    // A fully transparent pixel with nonzero colour channels, to see that the alpha survives
    // rather than being flattened.
    image.setPixelColor(3, 4, QColor(10, 20, 30, 0));

    ASSERT_TRUE(images::saveImageAsPng(image, path, true));

    EXPECT_EQ(QImage(path).pixelColor(3, 4).alpha(), 0);
    // An opaque pixel must come back unchanged.
    EXPECT_EQ(QImage(path).pixelColor(30, 30), image.pixelColor(30, 30));
}

TEST(GrayScaleImage, IsAnEightBitGreyCopyOfTheSamePixelSize) {
    QImage image(40, 30, QImage::Format_ARGB32);
    // A half-transparent red fill; the grey copy must drop the alpha channel but keep the pixel
    // size.
    image.fill(QColor(255, 0, 0, 128));
    image.setPixelColor(0, 0, Qt::white);
    image.setPixelColor(1, 0, Qt::green);

    const QImage grey = images::createGrayScaleImage(image);

    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.size(), image.size());
    EXPECT_FALSE(grey.hasAlphaChannel());
    EXPECT_EQ(qGray(grey.pixel(0, 0)), 255);
    EXPECT_GT(qGray(grey.pixel(1, 0)), qGray(grey.pixel(2, 0)));  // green is lighter than red
}

// A null image gives a null image, not an empty grey one.
TEST(GrayScaleImage, OfNothingIsNothing) { EXPECT_TRUE(images::createGrayScaleImage(QImage()).isNull()); }

}  // namespace
}  // namespace cinebrook::testing
