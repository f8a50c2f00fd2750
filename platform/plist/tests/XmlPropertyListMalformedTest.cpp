/*
 * Feeds broken property lists to XmlPropertyListReader::read and checks that each is refused with
 * an exact message. The message starts with the line where the reader noticed the fault. A table
 * of named cases covers syntax, structure, value formats and nesting depth, and a separate test
 * confirms that 256 levels still read. A seeded mutation test then damages a valid document from
 * XmlPropertyListWriter thousands of times. Every refusal must carry a line prefix, and every
 * accepted document must write, read back and write again to identical text.
 */
#include "XmlPropertyListReader.h"
#include "XmlPropertyListWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

namespace platform::plist {
namespace {

// The declaration and the opening <plist> take lines 1 and 2; a body starts on line 3.
std::string inPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
           "\n</plist>\n";
}

std::string nestedArrays(int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i) body += "<array>";
    for (int i = 0; i < depth; ++i) body += "</array>";
    return inPlist(body);
}

struct MalformedCase {
    const char* name;
    std::string document;
    std::string expectedError;  // the whole message, line included
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class MalformedDocumentTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDocumentTest, GivesAnErrorWithItsLine) {
    std::string error;
    // On failure read returns an empty optional and fills error. Both the empty result and the
    // full text are checked, so any change to message wording or line counting breaks these cases.
    auto value = XmlPropertyListReader::read(GetParam().document, error);
    EXPECT_FALSE(value);
    EXPECT_EQ(error, GetParam().expectedError);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, MalformedDocumentTest,
    testing::Values(
        MalformedCase{"Empty", "", "line 1: no <plist> element"},
        MalformedCase{"RootNotPlist", "<dict/>", "line 1: the root element is <dict>, not <plist>"},
        MalformedCase{"TextBeforeRoot", "hello <plist/>", "line 1: unexpected text before <plist>"},
        MalformedCase{"EmptyPlist", "<plist version=\"1.0\"/>", "line 1: <plist> holds no value"},
        MalformedCase{"PlistWithoutValue", inPlist(""), "line 4: <plist> holds no value"},
        MalformedCase{"TwoValues", inPlist("<true/>\n<false/>"),
                      "line 4: <plist> holds more than one value"},
        MalformedCase{"UnknownTag", inPlist("<array>\n<foo>1</foo>\n</array>"),
                      "line 4: unknown tag <foo>"},
        MalformedCase{"MismatchedTag", inPlist("<array>\n<string>a</integer>\n</array>"),
                      "line 4: mismatched closing tag </integer> for <string> on line 4"},
        MalformedCase{"MissingPlistEnd",
                      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<string>a</string>\n",
                      "line 4: unexpected end of document: <plist> opened on line 2 is not "
                      "closed"},
        MalformedCase{"TruncatedString",
                      "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<string>abc",
                      "line 3: unexpected end of document: <string> opened on line 3 is not "
                      "closed"},
        MalformedCase{"TruncatedTag", "<plist>\n<dict>\n<key>a</key>\n<str",
                      "line 4: unexpected end of document inside <str>"},
        MalformedCase{"ContentAfterPlist", inPlist("<true/>") + "<plist/>",
                      "line 5: unexpected content after </plist>"},
        MalformedCase{"KeyWithoutValue", inPlist("<dict>\n<key>a</key>\n</dict>"),
                      "line 4: key \"a\" has no value"},
        MalformedCase{"KeyFollowedByKey",
                      inPlist("<dict>\n<key>a</key>\n<key>b</key><true/>\n</dict>"),
                      "line 4: key \"a\" has no value"},
        MalformedCase{"ValueWithoutKey", inPlist("<dict>\n<string>a</string>\n</dict>"),
                      "line 4: expected <key> in <dict>, found <string>"},
        MalformedCase{"KeyOutsideDictionary", inPlist("<array><key>a</key></array>"),
                      "line 3: <key> outside a <dict>"},
        MalformedCase{"TextInContainer", inPlist("<array>\n  stray\n</array>"),
                      "line 4: unexpected text \"stray\" in <array>"},
        MalformedCase{"ElementInString", inPlist("<string>a<b/>c</string>"),
                      "line 3: unexpected <b> inside <string>"},
        MalformedCase{"BadBase64Character", inPlist("<data>\nAB$C\n</data>"),
                      "line 3: bad base64 in <data>"},
        MalformedCase{"BadBase64Length", inPlist("<data>QUJDR</data>"),
                      "line 3: bad base64 in <data>"},
        MalformedCase{"Base64PaddingInside", inPlist("<data>QQ==QUJD</data>"),
                      "line 3: bad base64 in <data>"},
        MalformedCase{"DateMonth13", inPlist("<date>2020-13-01T00:00:00Z</date>"),
                      "line 3: bad date \"2020-13-01T00:00:00Z\""},
        MalformedCase{"DateFebruary29InCommonYear", inPlist("<date>2021-02-29T00:00:00Z</date>"),
                      "line 3: bad date \"2021-02-29T00:00:00Z\""},
        MalformedCase{"DateWithoutZone", inPlist("<date>2021-02-01T00:00:00</date>"),
                      "line 3: bad date \"2021-02-01T00:00:00\""},
        MalformedCase{"IntegerAboveInt64", inPlist("<integer>9223372036854775808</integer>"),
                      "line 3: integer \"9223372036854775808\" is out of range"},
        MalformedCase{"IntegerBelowInt64", inPlist("<integer>-9223372036854775809</integer>"),
                      "line 3: integer \"-9223372036854775809\" is out of range"},
        MalformedCase{"IntegerWithLetters", inPlist("<integer>12abc</integer>"),
                      "line 3: bad integer \"12abc\""},
        MalformedCase{"IntegerEmpty", inPlist("<integer/>"), "line 3: bad integer \"\""},
        MalformedCase{"RealWithComma", inPlist("<real>1,5</real>"), "line 3: bad real \"1,5\""},
        MalformedCase{"RealOutOfRange", inPlist("<real>1e999</real>"),
                      "line 3: real \"1e999\" is out of range"},
        MalformedCase{"TrueWithText", inPlist("<true>yes</true>"),
                      "line 3: <true> must be empty, holds \"yes\""},
        MalformedCase{"UnknownEntity", inPlist("<string>&nbsp;</string>"),
                      "line 3: unknown entity &nbsp;"},
        MalformedCase{"SurrogateReference", inPlist("<string>&#xD800;</string>"),
                      "line 3: bad character reference &#xD800;"},
        MalformedCase{"ReferenceBeyondUnicode", inPlist("<string>&#1114112;</string>"),
                      "line 3: bad character reference &#1114112;"},
        MalformedCase{"BareAmpersand", inPlist("<string>fish & chips</string>"),
                      "line 3: unterminated entity reference"},
        MalformedCase{"UnterminatedComment", inPlist("<!-- <true/>"),
                      "line 3: unterminated comment"},
        MalformedCase{"UnterminatedAttribute", "<plist version=\"1.0>\n<true/>\n</plist>\n",
                      "line 1: unterminated attribute in <plist>"},
        MalformedCase{"NestedTooDeep", nestedArrays(257),
                      "line 3: nesting deeper than 256 levels"},
        MalformedCase{"HostileNesting", nestedArrays(100000),
                      "line 3: nesting deeper than 256 levels"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// The limit is inclusive: exactly 256 nested arrays must read. If they do not, the reader's error
// is streamed into the failure message.
TEST(NestingLimitTest, ReadsNestingUpToTheLimit) {
    std::string error;
    EXPECT_TRUE(XmlPropertyListReader::read(nestedArrays(256), error)) << error;
}

// A valid document with something of every kind for the mutations to break.
std::string mutationSeed() {
    // The seed mixes markup characters and non-ASCII text in a string, extreme reals, bytes at
    // both ends of the range, a date, an empty dictionary and three levels of nesting. This gives
    // the mutations every kind of element and the writer's escapes to break.
    Value value = Dictionary{
        {"name", "caf\u00e9 & <bar>"},
        {"numbers", Array{1, -2, 3.25, 1e300}},
        {"flags", Array{true, false}},
        {"blob", Data{0, 1, 2, 250, 255, 7, 8}},
        {"when", Date{1234567890}},
        {"empty", Dictionary{}},
        {"nested", Array{Array{Dictionary{{"k", "v"}}}}},
    };
    // The leading comment gives the mutations a comment to damage as well as elements.
    return "<!-- c -->" + XmlPropertyListWriter::write(value);
}

// Applies one to three random edits, each at a position drawn from the current length. An edit may
// overwrite a byte, flip one of its bits, truncate there, erase up to 16 bytes, or insert a
// fragment. The fragments open or close markup, start entity references or CDATA, or break an
// attribute.
std::string mutated(std::string text, std::mt19937& random) {
    static const char* const kFragments[] = {"<", ">", "/>", "</dict>", "<array>", "&", "&#",
                                             "&#x", ";", "<![CDATA[", "]]>", "<!--", "-->",
                                             "\"", "<key>", "\xC3"};
    // Draws from the closed range 0..size. position(text.size() - 1) therefore always names an
    // existing byte, and position(16) gives an erase length from 0 to 16.
    auto position = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size)(random);
    };
    int mutations = std::uniform_int_distribution<int>(1, 3)(random);
    // Stops once a truncation at 0 empties the text; without this check, text.size() - 1 would
    // wrap around.
    for (int i = 0; i < mutations && !text.empty(); ++i) {
        std::size_t at = position(text.size() - 1);
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
            case 0: text[at] = static_cast<char>(random()); break;
            case 1: text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8))); break;
            case 2: text.resize(at); break;
            case 3: text.erase(at, position(16)); break;
            default:
                text.insert(at, kFragments[random() % std::size(kFragments)]);
                break;
        }
    }
    return text;
}

TEST(MutationTest, DamagedDocumentsNeverCrashAndWhatReadsAlsoRoundTrips) {
    // A fixed seed makes every run apply the same 4000 mutations, so a failure can be reproduced.
    std::mt19937 random(20240601);
    std::string seed = mutationSeed();
    int rejected = 0;
    for (int iteration = 0; iteration < 4000; ++iteration) {
        std::string document = mutated(seed, random);
        std::string error;
        auto value = XmlPropertyListReader::read(document, error);
        if (!value) {
            ++rejected;
            // rfind with position 0 tests only for a prefix. Wherever the damage lands, the
            // message must start with "line ".
            ASSERT_EQ(error.rfind("line ", 0), 0u) << error;
            continue;
        }
        // An accepted document need not equal the seed. What was read must survive a write and a
        // read, and writing the reread value must reproduce the same text.
        std::string written = XmlPropertyListWriter::write(*value);
        auto again = XmlPropertyListReader::read(written, error);
        ASSERT_TRUE(again) << error << "\n" << written;
        ASSERT_EQ(XmlPropertyListWriter::write(*again), written);
    }
    // Most damage must be noticed; a reader that accepted everything would pass the loop.
    EXPECT_GT(rejected, 2000);
}

}  // namespace
}  // namespace platform::plist
