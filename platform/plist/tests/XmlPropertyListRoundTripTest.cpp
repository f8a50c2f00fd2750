/*
 * Checks that XmlPropertyListWriter and XmlPropertyListReader agree: values of every kind are
 * written and read back, must compare equal, and must write to the same text again. Further tests
 * cover details that equality misses, such as the sign of negative zero, integral reals staying
 * reals, NaN, dropped nulls, and whole-second dates clamped to the writable years. Other tests pin
 * the exact written layout. The reader is also given a hand-written document using forms the
 * writer never produces, and bytes that are not UTF-8.
 */
#include "XmlPropertyListReader.h"
#include "XmlPropertyListWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace platform::plist {
namespace {

using namespace std::string_literals;

// Records a gtest failure with the error and the document when reading fails. It then returns a
// null Value, so the caller's comparison fails too instead of dereferencing an empty optional.
Value readOrFail(const std::string& text) {
    std::string error;
    auto value = XmlPropertyListReader::read(text, error);
    EXPECT_TRUE(value) << error << "\n" << text;
    return value.value_or(Value());
}

// All 256 byte values in order. 256 is one more than a multiple of three, so base64 padding is
// exercised as well as every byte.
Data everyByte() {
    Data bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

// A single dictionary with each value kind and its edge cases. It holds markup and a literal ]]>
// in strings, and control characters including a NUL, which the s suffix keeps where a plain
// literal would end. It also has an empty key, the int64 extremes, negative zero, the smallest
// subnormal and largest finite double, both infinities, dates on either side of zero, and empty
// and nested containers.
Value valueOfEveryType() {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    return Dictionary{
        {"string", "plain"},
        {"entities", "a & b < c > d \" e ' f ]]> g &amp;"},
        {"unicode", "gr\u00fc\u00dfe \u65e5\u672c \U0001F680"},
        {"controls", "tab\tnewline\ncr\rcrlf\r\nbell\x07nul\0end"s},
        {"padded", "  spaces around \n"},
        {"empty string", ""},
        {"", "value under an empty key"},
        {"key & <markup>", 1},
        {"integers", Array{0, -42, 9223372036854775807LL, -9223372036854775807LL - 1}},
        {"reals", Array{0.1, 1e300, -0.0, 3.0, 5e-324, -2.5e-8, 1.7976931348623157e308,
                        kInfinity, -kInfinity}},
        {"true", true},
        {"false", false},
        {"data", everyByte()},
        {"empty data", Data{}},
        {"date", Date{1700000000}},
        {"date before 1970", Date{-1}},
        {"empty array", Array{}},
        {"empty dictionary", Dictionary{}},
        {"nested", Array{Dictionary{{"deeper", Array{Array{Array{}}, Dictionary{{"x", 1.5}}}}}}},
    };
}

struct RoundTripCase {
    const char* name;
    Value value;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

// The second write must match the first, so the text is stable after one round trip as well as the
// value.
TEST_P(RoundTripTest, ReadingWhatWasWrittenGivesTheSameValueAndText) {
    std::string written = XmlPropertyListWriter::write(GetParam().value);
    Value read = readOrFail(written);
    EXPECT_EQ(read, GetParam().value) << written;
    EXPECT_EQ(XmlPropertyListWriter::write(read), written);
}

// Each kind also stands alone as the root, since the plist element holds any single value, not
// only a dictionary.
INSTANTIATE_TEST_SUITE_P(
    Roots, RoundTripTest,
    testing::Values(RoundTripCase{"EveryType", valueOfEveryType()},
                    RoundTripCase{"String", Value("a string root")},
                    RoundTripCase{"Integer", Value(7)}, RoundTripCase{"Real", Value(2.5)},
                    RoundTripCase{"Boolean", Value(false)},
                    RoundTripCase{"Data", Value(Data{1, 2})},
                    RoundTripCase{"Date", Value(Date{0})},
                    RoundTripCase{"EmptyArray", Value(Array{})},
                    RoundTripCase{"EmptyDictionary", Value(Dictionary{})}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

// In valueOfEveryType, reals[2] is -0.0 and reals[3] is 3.0. Because -0.0 == 0.0, only signbit
// shows that the sign survived, and asReal shows that 3.0 did not come back as an integer.
TEST(RoundTripDetailTest, RealsKeepSignAndTypeExactly) {
    Array reals = *readOrFail(XmlPropertyListWriter::write(valueOfEveryType()))
                       .find("reals")
                       ->asArray();
    ASSERT_EQ(reals.size(), 9u);
    ASSERT_TRUE(reals[2].asReal());
    EXPECT_TRUE(std::signbit(*reals[2].asReal()));
    ASSERT_TRUE(reals[3].asReal()) << "an integral real must stay a real";
    EXPECT_EQ(*reals[3].asReal(), 3.0);
}

TEST(RoundTripDetailTest, NotANumberStaysNotANumber) {
    // NaN never equals itself, so the equality-based round trip cannot cover it; isnan checks it
    // directly.
    Value read = readOrFail(XmlPropertyListWriter::write(std::nan("")));
    ASSERT_TRUE(read.asReal());
    EXPECT_TRUE(std::isnan(*read.asReal()));
}

TEST(RoundTripDetailTest, NullsHaveNoFormAndAreLeftOut) {
    // A null has no written form. The writer leaves it out of an array, closing the gap, and drops
    // it together with its key from a dictionary.
    Value withNulls = Dictionary{{"list", Array{1, Value(), 2}}, {"gone", Value()}};
    Value expected = Dictionary{{"list", Array{1, 2}}};
    EXPECT_EQ(readOrFail(XmlPropertyListWriter::write(withNulls)), expected);
}

struct DateCase {
    const char* text;
    double seconds;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.text; }

class DateTextTest : public testing::TestWithParam<DateCase> {};

// The value read must match the case's seconds exactly, and writing it again must reproduce the
// identical date element.
TEST_P(DateTextTest, ReadsAndWritesUtcWholeSeconds) {
    std::string element = "<date>"s + GetParam().text + "</date>";
    std::string document = "<plist version=\"1.0\">" + element + "</plist>";
    Value read = readOrFail(document);
    ASSERT_TRUE(read.asDate());
    EXPECT_EQ(read.asDate()->secondsSince1970, GetParam().seconds);
    EXPECT_NE(XmlPropertyListWriter::write(read).find(element), std::string::npos);
}

// The cases cover zero, one second before it, a leap day, 2^31 seconds, and the first and last
// seconds of the four-digit years.
INSTANTIATE_TEST_SUITE_P(Dates, DateTextTest,
                         testing::Values(DateCase{"1970-01-01T00:00:00Z", 0},
                                         DateCase{"1969-12-31T23:59:59Z", -1},
                                         DateCase{"2000-02-29T12:34:56Z", 951827696},
                                         DateCase{"2038-01-19T03:14:08Z", 2147483648.0},
                                         DateCase{"0000-01-01T00:00:00Z", -62167219200.0},
                                         DateCase{"9999-12-31T23:59:59Z", 253402300799.0}));

// Fractions go toward negative infinity: 1.9 becomes 1 and -0.5 becomes -1. Values beyond the
// four-digit years come back as the first and last writable seconds, -62167219200 and
// 253402300799.
TEST(DatePrecisionTest, FractionsAreDroppedAndFarDatesHeldToTheWritableYears) {
    Value read = readOrFail(XmlPropertyListWriter::write(
        Array{Date{1.9}, Date{-0.5}, Date{1e300}, Date{-1e300}}));
    Value expected = Array{Date{1}, Date{-1}, Date{253402300799.0}, Date{-62167219200.0}};
    EXPECT_EQ(read, expected);
}

// Pins the whole text. Keys are sorted, so a comes before b although b was given first. Each level
// adds one tab, an empty container is self-closed, base64 sits on its own line at the element's
// indent, and & is escaped.
TEST(WriterLayoutTest, WritesTheConventionalForm) {
    Value value = Dictionary{{"b", Array{1, "x&y"}}, {"a", true}, {"c", Dictionary{}},
                             {"d", Data{'h', 'i'}}, {"e", 0.5}};
    EXPECT_EQ(XmlPropertyListWriter::write(value),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<true/>\n"
              "\t<key>b</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t\t<string>x&amp;y</string>\n"
              "\t</array>\n"
              "\t<key>c</key>\n"
              "\t<dict/>\n"
              "\t<key>d</key>\n"
              "\t<data>\n"
              "\taGk=\n"
              "\t</data>\n"
              "\t<key>e</key>\n"
              "\t<real>0.5</real>\n"
              "</dict>\n"
              "</plist>\n");
}

// Uses forms the writer never does: bytes before the declaration, CRLF line ends, and comments
// before and after the root and inside a string. It also has an internal DTD subset whose entity
// value holds >, single-quoted attributes, a space before >, and decimal and hex references.
// Further forms are CDATA, a non-empty <true></true>, padded and signed numbers, INF, base64 split
// across lines, and a repeated key.
TEST(ReaderFormsTest, ReadsAHandWrittenDocument) {
    std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<!-- written by hand -->\r\n"
        "<!DOCTYPE plist [ <!ENTITY unused \"x>\"> ]>\r\n"
        "<plist version='1.0'>\r\n"
        "<dict >\r\n"
        "  <key>entities</key>\r\n"
        "  <string>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#xe9;&#x1F680;</string>\r\n"
        "  <key>lines</key><string>one\r\ntwo\rthree</string>\r\n"
        "  <key>cdata</key><string>a<![CDATA[<b>&amp;]]>c<!-- skipped -->d</string>\r\n"
        "  <key>empty forms</key><array><string/><dict/><array/><data/><true></true></array>\r\n"
        "  <key>numbers</key><array><integer> +12 </integer><integer>-0</integer>"
        "<real>1</real><real>-.5e1</real><real>INF</real></array>\r\n"
        "  <key>wrapped data</key><data>\r\n\taGVs\r\n\tbG8=\r\n</data>\r\n"
        "  <key>repeated</key><string>first</string>\r\n"
        "  <key>repeated</key><string>last</string>\r\n"
        "</dict>\r\n"
        "</plist>\r\n"
        "<!-- trailing comment -->\r\n";
    // CR and CRLF inside text both become LF. CDATA keeps &amp; literally while the comment is
    // skipped. -0 reads as integer 0, <real>1</real> stays a real, and a repeated key keeps its
    // last value.
    Value expected = Dictionary{
        {"entities", "<&>\"'AB\u00e9\U0001F680"},
        {"lines", "one\ntwo\nthree"},
        {"cdata", "a<b>&amp;cd"},
        {"empty forms", Array{"", Dictionary{}, Array{}, Data{}, true}},
        {"numbers", Array{12, 0, 1.0, -5.0, std::numeric_limits<double>::infinity()}},
        {"wrapped data", Data{'h', 'e', 'l', 'l', 'o'}},
        {"repeated", "last"},
    };
    EXPECT_EQ(readOrFail(document), expected);
}

TEST(ReaderFormsTest, KeepsBytesThatAreNotUtf8) {
    // Bytes that are invalid as UTF-8 are kept as they are, neither replaced nor rejected.
    std::string bytes = "caf\xE9 \xFF\xFE";
    std::string document = "<plist version=\"1.0\"><string>" + bytes + "</string></plist>";
    EXPECT_EQ(readOrFail(document), Value(bytes));
}

}  // namespace
}  // namespace platform::plist
