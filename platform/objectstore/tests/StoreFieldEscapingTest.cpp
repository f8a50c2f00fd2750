#include "StoreFieldEscaping.h"

#include <gtest/gtest.h>

namespace platform::objectstore {
namespace {

struct EscapeCase {
    const char* name;
    QString plain;
    QString escaped;
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class StoreFieldEscapingTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(StoreFieldEscapingTest, EscapesSeparatorsAndWhatXmlCannotCarryAndReadsThemBack) {
    QString escaped;
    // appendEscapedField appends, so starting from an empty string lets the comparison check that
    // nothing else was written.
    appendEscapedField(escaped, GetParam().plain);
    EXPECT_EQ(escaped, GetParam().escaped);
    EXPECT_EQ(unescapeField(GetParam().escaped), GetParam().plain);
}

// In UnsetMarkerAsText the two characters backslash-dash escape with a doubled backslash, so the
// result differs from "\-", which the malformed list below requires unescapeField to refuse.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreFieldEscapingTest,
    ::testing::Values(
        EscapeCase{"Plain", QStringLiteral("plain <&> text"), QStringLiteral("plain <&> text")},
        EscapeCase{"Separators", QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\\u0009b\\u000Ac\\u000Dd")},
        EscapeCase{"Control", QStringLiteral("a\x01z"), QStringLiteral("a\\u0001z")},
        EscapeCase{"Nul", QString(QChar(u'\0')), QStringLiteral("\\u0000")},
        EscapeCase{"Backslash", QStringLiteral("back\\slash\x1f"), QStringLiteral("back\\\\slash\\u001F")},
        EscapeCase{"UnsetMarkerAsText", QStringLiteral("\\-"), QStringLiteral("\\\\-")},
        EscapeCase{"LoneHighSurrogate", QString(QChar(static_cast<char16_t>(0xD800))) + QChar(u'x'), QStringLiteral("\\uD800x")},
        EscapeCase{"LoneLowSurrogate", QChar(u'x') + QString(QChar(static_cast<char16_t>(0xDFFF))), QStringLiteral("x\\uDFFF")},
        EscapeCase{"SurrogatePair", QString::fromUtf16(u"\U0001F3AC"), QString::fromUtf16(u"\U0001F3AC")},
        EscapeCase{"Noncharacters", QString(QChar(static_cast<char16_t>(0xFFFE))) + QChar(static_cast<char16_t>(0xFFFD)),
                   QStringLiteral("\\uFFFE") + QChar(static_cast<char16_t>(0xFFFD))}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(StoreFieldEscapingTest, RefusesMalformedEscapes) {
    for (const QString& malformed : {QStringLiteral("\\"), QStringLiteral("a\\b"), QStringLiteral("\\u12"),
                                     QStringLiteral("\\u12G4"), QStringLiteral("\\u00e9"), QStringLiteral("\\-")})
        EXPECT_EQ(unescapeField(malformed), std::nullopt) << malformed.toStdString();
}

}  // namespace
}  // namespace platform::objectstore
