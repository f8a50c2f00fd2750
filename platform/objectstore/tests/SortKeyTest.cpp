/*
 * Checks that SortKey orders values exactly as compareValues does, over every ordered pair of
 * sample values. Only the signs of the two results are compared, because the magnitudes may
 * differ. A second test pins down the shortcuts one by one: a text sorts before its longer
 * versions even when the extra unit is zero, UTF-16 units compare unsigned, and one instant at two
 * offsets compares equal.
 */
#include "SortKey.h"
#include "ValueComparison.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace platform::objectstore::testing {
namespace {

// Maps any int to -1, 0 or 1, so 42 gives 1 and -7 gives -1, which makes two comparators
// comparable whatever magnitudes they return.
int sign(int order) { return (order > 0) - (order < 0); }

// Values a sort meets, chosen around the keys' shortcuts: texts equal in their first four
// units, ending inside them or holding a zero unit, units above 0x7fff, numbers of several
// kinds, the same instant at two offsets, and values no shortcut applies to.
std::vector<QVariant> sampleValues() {
    // The offset copy made from this value is the same instant, and the copy one millisecond later
    // is a distinct instant close to it.
    const QDateTime noon = QDateTime(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
    return {QVariant(),
            QString(),
            QStringLiteral(""),
            QStringLiteral("a"),
            QStringLiteral("ab"),
            QStringView(u"ab\u0000c", 4).toString(),
            QStringLiteral("abcd"),
            QStringLiteral("abcde"),
            QStringLiteral("abcdf"),
            QStringLiteral("abcD"),
            QStringLiteral("Z"),
            QStringView(u"\uff21").toString(),
            QStringView(u"\uffff\uffff\uffff\ufffe").toString(),
            QStringView(u"\uffff\uffff\uffff\uffff").toString(),
            QString::fromUtf8("\xf0\x9f\x98\x80"),
            QVariant(5),
            QVariant(-3),
            QVariant(qlonglong(1) << 40),
            QVariant(true),
            QVariant(2.5),
            QVariant(noon),
            QVariant(noon.toOffsetFromUtc(3600)),
            QVariant(noon.addMSecs(1)),
            QVariant(QDateTime()),
            QVariant(QByteArray("data"))};
}

TEST(SortKeyTest, OrdersEveryPairAsCompareValues) {
    const std::vector<QVariant> values = sampleValues();
    // There are 25 sample values, so this makes 625 comparisons, each value against itself
    // included; the streamed text names the failing pair.
    for (const QVariant& left : values)
        for (const QVariant& right : values)
            EXPECT_EQ(sign(SortKey(left).compare(SortKey(right))), sign(compareValues(left, right)))
                << left.toString().toStdString() << " against " << right.toString().toStdString();
}

TEST(SortKeyTest, ShortcutsKeepTheirMeaning) {
    const QVariant ab = QStringLiteral("ab");
    // The explicit length of 3 keeps the trailing zero unit as part of the text.
    const QVariant abWithZero = QStringView(u"ab\u0000", 3).toString();
    const QVariant fullWidthA = QStringView(u"\uff21").toString();
    const QVariant z = QStringLiteral("z");
    // "ab" is a prefix of "ab\0", so it must sort first even though the extra unit is zero.
    EXPECT_LT(SortKey(ab).compare(SortKey(abWithZero)), 0) << "a text sorts before its longer versions";
    // U+FF21 is 0xff21, above 0x7fff: read as a signed 16-bit value it would be negative and sort
    // before 'z' (0x7a), so only an unsigned comparison puts it after.
    EXPECT_GT(SortKey(fullWidthA).compare(SortKey(z)), 0) << "units compare unsigned";
    const QDateTime noon = QDateTime(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
    const QVariant utc = noon;
    const QVariant shifted = noon.toOffsetFromUtc(3600);
    EXPECT_EQ(SortKey(utc).compare(SortKey(shifted)), 0) << "one instant, whatever its offset";
}

}  // namespace
}  // namespace platform::objectstore::testing
