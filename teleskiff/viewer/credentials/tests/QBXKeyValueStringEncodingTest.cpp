/*
 * Checks the key-value string encoding used for stored credentials. It covers percent-escaping of
 * single components, whole dictionaries encoded and decoded back, which entries the encoder leaves
 * out, and how the decoder treats malformed input. Each group is a value-parameterised gtest
 * table. The round-trip cases capture the log to show that a clean round trip writes nothing. The
 * malformed cases expect one fixed log line per skipped component, holding none of that
 * component's text.
 */
#include "QBXKeyValueStringEncoding.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace teleskiff {
namespace {

using platform::plist::Dictionary;
using Encoding = QBXKeyValueStringEncoding;

// One row of the escape table: a plain text and the exact escaped form the encoder must produce
// for it.
struct Escape {
    std::string text;
    std::string escaped;
};

class ComponentEscapes : public ::testing::TestWithParam<Escape> {};

// Both directions are checked for each row, so the escaped form is pinned exactly, not merely
// reversible; for example "a=b&c%d" must become "a%3Db%26c%25d", with %, = and & each replaced by
// its %XX form.
TEST_P(ComponentEscapes, EscapeAndUnescapeAreInverse) {
    EXPECT_EQ(Encoding::encodeForKeyValueStringEncoding(GetParam().text), GetParam().escaped);
    EXPECT_EQ(Encoding::decodeFromKeyValueStringEncoding(GetParam().escaped), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComponentEscapes,
    ::testing::Values(Escape{"plain", "plain"}, Escape{"%", "%25"}, Escape{"=", "%3D"}, Escape{"&", "%26"},
                      Escape{"a=b&c%d", "a%3Db%26c%25d"},
                      // Text that already looks escaped must come back as it was, not unescaped.
                      Escape{"%26", "%2526"}, Escape{"%3D", "%253D"}, Escape{"%25", "%2525"},
                      Escape{"%%&&==", "%25%25%26%26%3D%3D"}, Escape{"", ""}));

struct RoundTripCase {
    const char* description;
    Dictionary answer;
};

// Lets gtest print a failing case by its description instead of dumping the dictionary.
void PrintTo(const RoundTripCase& input, std::ostream* out) {
    *out << input.description;
}

class DictionaryRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(DictionaryRoundTrip, KeysAndValuesSurviveEncodingAndDecoding) {
    platform::LogCapture log;
    const std::string encoded = Encoding::keyValueStringEncoded(GetParam().answer);
    EXPECT_EQ(Encoding::dictionaryFromKeyValueString(encoded), GetParam().answer) << encoded;
    // A successful round trip must leave nothing in the log.
    EXPECT_TRUE(log.lines().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DictionaryRoundTrip,
    ::testing::Values(
        RoundTripCase{"PlainLogin", {{"Username", "bob"}, {"Password", "hunter2"}, {"Protocol", "VNC Authentication"}}},
        RoundTripCase{"SeparatorsInAValue", {{"Password", "100%=&sure"}}},
        RoundTripCase{"SeparatorsInAKey", {{"we=ird&key%", "v"}, {"k", "=&%"}}},
        RoundTripCase{"AlreadyEscapedText", {{"Password", "%26%3D%25"}, {"Domain", "a%2526b"}}},
        RoundTripCase{"NonAscii", {{"Password", "p\xC3\xA4ss \xE2\x9C\x93"}}},
        RoundTripCase{"OnlySeparators", {{"Password", "=="}, {"Username", "&&"}}}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(KeyValueString, EmptyAndNonStringValuesAreLeftOut) {
    // The encoder drops the empty Password and the non-string Port, so only two entries come back.
    const Dictionary answer{{"Username", "bob"}, {"Password", ""}, {"Port", 5900}, {"Domain", "lan"}};

    const Dictionary decoded = Encoding::dictionaryFromKeyValueString(Encoding::keyValueStringEncoded(answer));

    EXPECT_EQ(decoded, (Dictionary{{"Username", "bob"}, {"Domain", "lan"}}));
    // An empty result is the empty string, not a lone separator.
    EXPECT_EQ(Encoding::keyValueStringEncoded(Dictionary{}), "");
    EXPECT_EQ(Encoding::keyValueStringEncoded(Dictionary{{"Password", ""}}), "");
}

struct MalformedCase {
    const char* description;
    std::string keyValueString;
    Dictionary expected;
    // How many log lines are expected: one per component the decoder skipped.
    std::size_t skippedComponents;
};

void PrintTo(const MalformedCase& input, std::ostream* out) {
    *out << input.description;
}

class MalformedComponents : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedComponents, AreSkippedAndLoggedWithoutTheirText) {
    platform::LogCapture log;

    EXPECT_EQ(Encoding::dictionaryFromKeyValueString(GetParam().keyValueString), GetParam().expected);

    const auto lines = log.lines();
    // ASSERT stops here when the count is wrong. Every line must be the fixed message, which
    // carries none of the skipped text, such as "secretjunk".
    ASSERT_EQ(lines.size(), GetParam().skippedComponents);
    for (const std::string& line : lines) EXPECT_EQ(line, "Could not convert keyValuePairArray");
}

// The counts follow from splitting on &: "&&" gives three empty components, each skipped; "" gives
// one; "Username=bob&" ends in an empty one. A component needs exactly one =, but either side may
// be empty, and a repeated key keeps the later value.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedComponents,
    ::testing::Values(
        MalformedCase{"NoSeparator", "Username=bob&secretjunk&Password=pw", {{"Username", "bob"}, {"Password", "pw"}}, 1},
        MalformedCase{"TwoSeparators", "Password=a=b&Username=bob", {{"Username", "bob"}}, 1},
        MalformedCase{"EmptyString", "", {}, 1},
        MalformedCase{"OnlySeparators", "&&", {}, 3},
        MalformedCase{"TrailingSeparator", "Username=bob&", {{"Username", "bob"}}, 1},
        MalformedCase{"LaterKeyWins", "Password=old&Password=new", {{"Password", "new"}}, 0},
        MalformedCase{"EmptyKeyOrValueIsAPair", "=x&y=", {{"", "x"}, {"y", ""}}, 0}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
}  // namespace teleskiff
