// One-call zlib packing: what unpacks, what is refused with which log line, and packing that
// never cuts its output short.

#include "LogCapture.h"
#include "ZlibAddition.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    // A fixed seed gives the same bytes on every run.
    std::mt19937 generator(7);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

// A whole zlib stream, as zlib's own one-shot call makes it.
std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& plain) {
    // compressBound is the worst-case packed size; compress2 lowers `size` to the bytes actually
    // written, which the resize then keeps.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<std::uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9), Z_OK);
    packed.resize(size);
    return packed;
}

// Inflates a flushed stream that need not be ended.
std::vector<std::uint8_t> inflateFlushed(const std::vector<std::uint8_t>& packed, std::size_t expectedSize) {
    z_stream stream{};
    EXPECT_EQ(inflateInit(&stream), Z_OK);
    // The 64 spare bytes let output longer than expected show up as a mismatch instead of a
    // silently cut buffer.
    std::vector<std::uint8_t> plain(expectedSize + 64);
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = plain.data();
    stream.avail_out = static_cast<uInt>(plain.size());
    // Z_OK is accepted as well as Z_STREAM_END because a flushed stream may have no final block.
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    EXPECT_TRUE(result == Z_OK || result == Z_STREAM_END) << result;
    // All input must be consumed, so no packed byte is left unread.
    EXPECT_EQ(stream.avail_in, 0u);
    plain.resize(stream.total_out);
    inflateEnd(&stream);
    return plain;
}

TEST(ZlibAddition, UnpacksAWholeStream) {
    const std::vector<std::uint8_t> text = bytesOf("uniform sampler2DRect texture; // some shader text, twice, twice");
    EXPECT_EQ(ZlibAddition::uncompress(zlibStream(text)), text);
}

TEST(ZlibAddition, EmptyInputGivesNothingInEitherDirection) {
    // Empty input is refused both when unpacking and when packing.
    EXPECT_EQ(ZlibAddition::uncompress({}), std::nullopt);
    EXPECT_EQ(ZlibAddition::compressWithLevel({}, 9), std::nullopt);
}

struct RefusedStreamCase {
    const char* name;
    std::vector<std::uint8_t> packed;
    std::string logLine;
};

// Lets failure messages name the case instead of dumping its bytes.
void PrintTo(const RefusedStreamCase& value, std::ostream* stream) {
    *stream << value.name;
}

class ZlibRefusedStreamTest : public testing::TestWithParam<RefusedStreamCase> {};

TEST_P(ZlibRefusedStreamTest, GivesNothingAndLogsTheBytesProduced) {
    const platform::LogCapture log;
    EXPECT_EQ(ZlibAddition::uncompress(GetParam().packed), std::nullopt);
    EXPECT_TRUE(log.containsText(GetParam().logLine)) << testing::PrintToString(log.lines());
}

std::vector<RefusedStreamCase> refusedStreams() {
    // 10,000 zero bytes pack into a few dozen: ten times that is not room enough.
    const std::vector<std::uint8_t> zeros(10000, 0);
    // Compressed at level 9, so the packed length, and with it the expected count, is fixed for
    // this input.
    const std::vector<std::uint8_t> packedZeros = zlibStream(zeros);
    // The expected log line carries ten times the packed length, the count of bytes produced when
    // the room runs out.
    const std::string roomLine = "Zlib inflate error " + std::to_string(packedZeros.size() * 10);
    const std::vector<std::uint8_t> text = bytesOf(std::string(40, 'a') + "0123456789");
    std::vector<std::uint8_t> cut = zlibStream(text);
    // Dropping the last six bytes removes the stream's end, so inflate cannot finish.
    cut.resize(cut.size() - 6);  // the end of the stream is missing
    // The cut stream is matched only by prefix, since the count of bytes produced before the cut
    // is not pinned here.
    return {{"EndsBeyondTenTimesItsLength", packedZeros, roomLine},
            {"StreamCutShort", cut, "Zlib inflate error "},
            {"NotZlibAtAll", bytesOf("plain text, no header"), "Zlib inflate error 0"}};
}

// The name generator uses each case's name, so the test names read like StreamCutShort.
INSTANTIATE_TEST_SUITE_P(Streams, ZlibRefusedStreamTest, testing::ValuesIn(refusedStreams()),
                         [](const testing::TestParamInfo<RefusedStreamCase>& info) { return info.param.name; });

TEST(ZlibAddition, PackingKeepsEveryByteOfInputThatDoesNotShrink) {
    const std::vector<std::uint8_t> noise = randomBytes(4096);
    const std::optional<std::vector<std::uint8_t>> packed = ZlibAddition::compressWithLevel(noise, 9);
    ASSERT_TRUE(packed.has_value());
    // Random bytes do not shrink, so the packed form is larger than the 4096 input bytes; every
    // input byte must still come back.
    EXPECT_GT(packed->size(), noise.size());
    EXPECT_EQ(inflateFlushed(*packed, noise.size()), noise);
}

TEST(ZlibAddition, PackingShrinksRepetitiveInputThatUnpacksUnchanged) {
    const std::vector<std::uint8_t> text = bytesOf(std::string(3000, 'x') + "end");
    const std::optional<std::vector<std::uint8_t>> packed = ZlibAddition::compressWithLevel(text, 6);
    ASSERT_TRUE(packed.has_value());
    // 3003 bytes, nearly all one letter, must pack into fewer than 100.
    EXPECT_LT(packed->size(), 100u);
    EXPECT_EQ(inflateFlushed(*packed, text.size()), text);
}

TEST(ZlibAddition, AnInvalidLevelIsADeflateError) {
    const platform::LogCapture log;
    // 42 is outside zlib's levels, so deflate refuses it at setup.
    EXPECT_EQ(ZlibAddition::compressWithLevel(bytesOf("text"), 42), std::nullopt);
    EXPECT_TRUE(log.containsText("Zlib deflate error"));
}

}  // namespace
}  // namespace teleskiff
