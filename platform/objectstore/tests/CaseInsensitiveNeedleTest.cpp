/*
 * Compares CaseInsensitiveNeedle with Qt's case-insensitive QStringView::contains over a table of
 * named cases. Each case first asserts that Qt gives the expected answer, so the table cannot
 * drift from Qt, and then expects the needle to agree. The cases cover mixed ASCII case, matches
 * at the end or cut off by it, non-ASCII characters that Qt folds or leaves apart, surrogate
 * pairs, matches that the case names place across eight-unit blocks, and empty or null needles and
 * haystacks.
 */
#include "CaseInsensitiveNeedle.h"

#include <gtest/gtest.h>

namespace platform::objectstore::testing {
namespace {

struct NeedleCase {
    const char* name;
    QString needle;
    QString haystack;
    bool found;
};

// Failure messages show the case name rather than a dump of the struct.
void PrintTo(const NeedleCase& c, std::ostream* out) { *out << c.name; }

class CaseInsensitiveNeedleTest : public ::testing::TestWithParam<NeedleCase> {};

// The needle stands in for Qt's case-insensitive contains, so Qt's answer must be the same.
TEST_P(CaseInsensitiveNeedleTest, FindsWhatQtFinds) {
    const NeedleCase& c = GetParam();
    // ASSERT rather than EXPECT, so a wrong table entry stops the case before the needle is judged
    // against it.
    ASSERT_EQ(QStringView(c.haystack).contains(c.needle, Qt::CaseInsensitive), c.found);
    EXPECT_EQ(CaseInsensitiveNeedle(c.needle).isFoundIn(c.haystack), c.found);
}

// Non-ASCII text in the table is written as UTF-8 byte escapes and converted here.
QString utf8(const char* text) { return QString::fromUtf8(text); }

// Each case name becomes the test name, so names must stay unique and consist of letters only. The
// empty-needle cases expect a match even in a null haystack, while a non-empty needle is never
// found in one.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaseInsensitiveNeedleTest,
    ::testing::Values(
        NeedleCase{"MixedCase", utf8("hOLiday"), utf8("Summer Holiday Rome"), true},
        NeedleCase{"AtTheEnd", utf8("ROME"), utf8("Summer Holiday Rome"), true},
        NeedleCase{"CutOffAtTheEnd", utf8("romes"), utf8("Summer Holiday Rome"), false},
        NeedleCase{"LongerThanHaystack", utf8("holidays"), utf8("holiday"), false},
        NeedleCase{"FirstLetterOnly", utf8("hx"), utf8("hhhh"), false},
        NeedleCase{"NotLettersFoldedByAsciiRule", utf8("@"), utf8("`"), false},
        NeedleCase{"KelvinSignIsK", utf8("k"), utf8("\xe2\x84\xaa"), true},
        NeedleCase{"LongSIsS", utf8("cross"), utf8("CRO\xc5\xbf\xc5\xbf"), true},
        NeedleCase{"DottedCapitalIIsNotI", utf8("i"), utf8("\xc4\xb0"), false},
        NeedleCase{"UmlautNeedle", utf8("\xc3\xbc""n"), utf8("M\xc3\x9cNCHEN"), true},
        NeedleCase{"AfterSurrogatePair", utf8("x"), utf8("\xf0\x9f\x98\x80X"), true},
        NeedleCase{"AcrossEightUnitBlocks", utf8("ROME"), utf8("/home/Rome/x.mp4"), true},
        NeedleCase{"UpperCaseFirstInLaterBlock", utf8("trip"), utf8("/home/anna/Movies/TRIP"), true},
        NeedleCase{"FirstUnitsTooLateInBlock", utf8("mp4x"), utf8("/home/anna/x.mp4"), false},
        NeedleCase{"KelvinSignInLaterBlock", utf8("sky"), utf8("/home/anna/Movies/S\xe2\x84\xaaY"), true},
        NeedleCase{"NonAsciiElsewhereNoMatch", utf8("rome"), utf8("/home/anna/M\xc3\xbcnchen/Roma"), false},
        NeedleCase{"ExactlyOneBlock", utf8("holidayx"), utf8("HOLIDAYX"), true},
        NeedleCase{"EmptyNeedleInNull", QString(), QString(), true},
        NeedleCase{"EmptyNeedleInText", utf8(""), utf8("abc"), true},
        NeedleCase{"InNullHaystack", utf8("a"), QString(), false}),
    [](const ::testing::TestParamInfo<NeedleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::objectstore::testing
