/*
 * Writes images with InterlacedPngWriter and reads them back with libpng's simplified reader to
 * compare pixels. It also checks the IHDR interlace byte and what the folder holds afterwards:
 * only the destination on success, and nothing new on failure. Further tests cover replacing a
 * file, the umask-derived mode, a missing folder, a read-only folder, a rename onto a non-empty
 * directory and buffers the writer refuses. Each test works in its own ScratchFolder.
 */
#include "InterlacedPngWriter.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::image::ImageBuffer;
using platform::image::InterlacedPngWriter;
using platform::image::PixelFormat;
using platform::testpeers::ScratchFolder;

namespace {

// buffer.pixels points into bytes, so the two are kept together and the buffer is valid only while
// this object's vector holds its data.
struct OwnedImage {
    std::vector<std::uint8_t> bytes;
    ImageBuffer buffer;
};

// Every byte distinct from its neighbours, so a row or pass written in the wrong place shows.
OwnedImage patternImage(int width, int height, PixelFormat format, std::size_t rowPadding)
{
    OwnedImage image;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * platform::image::bytesPerPixel(format);
    const std::size_t stride = rowBytes + rowPadding;
    // Padding bytes stay 0xEE, so if the writer read past a row, 0xEE values would appear in the
    // decoded pixels.
    image.bytes.resize(stride * static_cast<std::size_t>(height), 0xEE);
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            image.bytes[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(y * 31 + x * 7 + 3);
    image.buffer = ImageBuffer{width, height, stride, format, image.bytes.data()};
    return image;
}

// Drops each row's padding, giving the tightly packed layout the decoder fills when passed a row
// stride of 0.
std::vector<std::uint8_t> packedRows(const ImageBuffer& image)
{
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * platform::image::bytesPerPixel(image.format);
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.pixels + static_cast<std::size_t>(y) * image.stride;
        rows.insert(rows.end(), row, row + rowBytes);
    }
    return rows;
}

struct DecodedPng {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::vector<std::uint8_t> pixels;
};

DecodedPng decode(const std::filesystem::path& file, PixelFormat format)
{
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return decoded;
    image.format = format == PixelFormat::Rgba32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on image.format, so the format must be set on the line before.
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    // ok stays false if reading fails partway; width and height are copied either way.
    decoded.ok = png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr) != 0;
    decoded.width = image.width;
    decoded.height = image.height;
    png_image_free(&image);
    return decoded;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    return entries;
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    PixelFormat format;
    std::size_t rowPadding;
};

void PrintTo(const RoundTripCase& c, std::ostream* out)
{
    *out << c.name;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, WritesInterlacedFileWithTheSamePixels)
{
    const RoundTripCase& c = GetParam();
    ScratchFolder scratch;
    const auto destination = scratch.path() / "image.png";
    const OwnedImage image = patternImage(c.width, c.height, c.format, c.rowPadding);

    const auto result = InterlacedPngWriter::write(image.buffer, destination);
    ASSERT_TRUE(result.ok()) << result.reason();

    const auto bytes = fileBytes(destination);
    // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type,
    // then its 13 data bytes, whose last byte is the interlace method at offset 28.
    ASSERT_GT(bytes.size(), 29u);
    const std::size_t interlaceByteOfIhdr = 8 + 4 + 4 + 12;
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    // An interlace method of 1 is Adam7; 0 would mean no interlacing.
    EXPECT_EQ(bytes[interlaceByteOfIhdr], 1);

    const DecodedPng decoded = decode(destination, c.format);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(decoded.height, static_cast<png_uint_32>(c.height));
    EXPECT_EQ(decoded.pixels, packedRows(image.buffer));
    // Only the destination remains, which shows the temporary file was renamed rather than copied
    // and left behind.
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::filesystem::path>{"image.png"});
}

INSTANTIATE_TEST_SUITE_P(Images, RoundTrip,
                         ::testing::Values(RoundTripCase{"OnePixelRgb", 1, 1, PixelFormat::Rgb24, 0},
                                           RoundTripCase{"OddSizeRgb", 13, 7, PixelFormat::Rgb24, 0},
                                           RoundTripCase{"OddSizeRgba", 13, 7, PixelFormat::Rgba32, 0},
                                           RoundTripCase{"PaddedRowsRgb", 33, 17, PixelFormat::Rgb24, 5},
                                           RoundTripCase{"PaddedRowsRgba", 40, 9, PixelFormat::Rgba32, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterlacedPngWriter, ReplacesAnExistingFile)
{
    ScratchFolder scratch;
    const auto destination = scratch.path() / "image.png";
    // The old contents are not a PNG, so decoding to the expected pixels shows the file was
    // replaced.
    std::ofstream(destination) << "old contents";
    const OwnedImage image = patternImage(4, 4, PixelFormat::Rgb24, 0);

    ASSERT_TRUE(InterlacedPngWriter::write(image.buffer, destination).ok());

    EXPECT_EQ(decode(destination, PixelFormat::Rgb24).pixels, packedRows(image.buffer));
}

// The finished file has the mode any new file of the user gets, not the private mode of the
// temporary file it was written as.
class FileMode : public ::testing::TestWithParam<std::pair<mode_t, mode_t>> {
protected:
    void TearDown() override { ::umask(saved_); }
    // Setting 022 at construction gives a known starting mask and returns the process's own mask,
    // which TearDown puts back so later tests are unaffected.
    mode_t saved_ = ::umask(022);
};

TEST_P(FileMode, FollowsTheUmask)
{
    const auto [mask, expected] = GetParam();
    ::umask(mask);
    ScratchFolder scratch;
    const auto destination = scratch.path() / "image.png";

    ASSERT_TRUE(InterlacedPngWriter::write(patternImage(4, 4, PixelFormat::Rgb24, 0).buffer, destination).ok());

    struct stat status {};
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    // The temporary file's private 0600 would pass only the 077 case, so the 022 and 002 cases
    // show the mode was changed to follow the umask.
    EXPECT_EQ(status.st_mode & 0777, expected);
}

INSTANTIATE_TEST_SUITE_P(Umasks, FileMode,
                         ::testing::Values(std::pair<mode_t, mode_t>{022, 0644}, std::pair<mode_t, mode_t>{077, 0600},
                                           std::pair<mode_t, mode_t>{002, 0664}),
                         [](const auto& info) {
                             char name[16];
                             // Gives test names such as Umask022.
                             std::snprintf(name, sizeof name, "Umask%03o", static_cast<unsigned>(info.param.first));
                             return std::string(name);
                         });

TEST(InterlacedPngWriter, ReportsMissingFolder)
{
    ScratchFolder scratch;
    const OwnedImage image = patternImage(4, 4, PixelFormat::Rgb24, 0);

    const auto result = InterlacedPngWriter::write(image.buffer, scratch.path() / "absent" / "image.png");

    EXPECT_FALSE(result.ok());
    // mkostemp fails with ENOENT in the absent folder, and write appends strerror's text to the
    // reason.
    EXPECT_NE(result.reason().find("No such file or directory"), std::string::npos) << result.reason();
    EXPECT_TRUE(entriesOf(scratch.path()).empty());
}

TEST(InterlacedPngWriter, ReportsFailedRenameAndLeavesNothingBehind)
{
    ScratchFolder scratch;
    const auto destination = scratch.path() / "image.png";
    std::filesystem::create_directory(destination / "");
    // A non-empty directory at the destination makes rename fail only after the temporary file is
    // fully written, so this test reaches the unlink path in write.
    std::ofstream(destination / "inside") << "keeps the directory non-empty";
    const OwnedImage image = patternImage(4, 4, PixelFormat::Rgb24, 0);

    const auto result = InterlacedPngWriter::write(image.buffer, destination);

    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.reason().find("cannot rename"), std::string::npos) << result.reason();
    // Only the directory remains, so the temporary file was removed after the failed rename.
    EXPECT_EQ(entriesOf(scratch.path()), std::vector<std::filesystem::path>{"image.png"});
}

TEST(InterlacedPngWriter, ReportsReadOnlyFolder)
{
    // Root can create files in a folder without write permission, so mkostemp would succeed and
    // the test would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    ScratchFolder scratch;
    const auto folder = scratch.path() / "readonly";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const OwnedImage image = patternImage(4, 4, PixelFormat::Rgb24, 0);

    const auto result = InterlacedPngWriter::write(image.buffer, folder / "image.png");

    ::chmod(folder.c_str(), 0755);
    // Write permission was given back before these checks so that the folder can be removed
    // afterwards.
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.reason().find("Permission denied"), std::string::npos) << result.reason();
    EXPECT_TRUE(entriesOf(folder).empty());
}

TEST(InterlacedPngWriter, RefusesImageWithoutPixels)
{
    ScratchFolder scratch;
    const OwnedImage image = patternImage(4, 4, PixelFormat::Rgb24, 0);
    ImageBuffer empty = image.buffer;
    empty.width = 0;
    ImageBuffer shortStride = image.buffer;
    // A stride of 11 is one byte short of the 12 bytes that 4 RGB pixels take.
    shortStride.stride = 11;

    EXPECT_FALSE(InterlacedPngWriter::write(empty, scratch.path() / "a.png").ok());
    EXPECT_FALSE(InterlacedPngWriter::write(shortStride, scratch.path() / "b.png").ok());
    // Both buffers are refused before a temporary file is created, so the folder stays empty.
    EXPECT_TRUE(entriesOf(scratch.path()).empty());
}

}  // namespace
