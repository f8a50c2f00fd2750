/*
 * Checks the text conversions of convertExtension_ against fixed tables: file sizes, clock-style
 * durations, grouped and zero-padded numbers, result ranges, date formats and the last piece of a
 * separated string. Most cases use the parameterised fixture ConvertUnderLocale, so each
 * expectation is checked under both English and German. The fixture swaps the process-wide default
 * QLocale in SetUp and restores the previous one in TearDown. Only the month and weekday names are
 * expected to follow the locale; every other text must come out the same in both runs.
 */
#include "ConvertExtension.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace cinebrook::testing {
namespace {

namespace convert = convertExtension_;

// Every case runs under English and under German, whose decimal point and thousands
// separator are the other way round: the texts of numbers must not change.
class ConvertUnderLocale : public ::testing::TestWithParam<QLocale::Language> {
protected:
    // The current default is saved before it is replaced. German is paired with Germany and
    // English with the United States, so the decimal and grouping separators really differ between
    // the two runs.
    void SetUp() override {
        previous_ = QLocale();
        QLocale::setDefault(QLocale(GetParam(), GetParam() == QLocale::German ? QLocale::Germany : QLocale::UnitedStates));
    }
    void TearDown() override {
        // Restoring the saved locale keeps later tests in the same process from running under
        // German.
        QLocale::setDefault(previous_);
    }

private:
    QLocale previous_;
};

// The name generator turns each language into its English name, so every test runs twice, once
// with the suffix English and once with German.
INSTANTIATE_TEST_SUITE_P(Locales, ConvertUnderLocale, ::testing::Values(QLocale::English, QLocale::German),
                         [](const ::testing::TestParamInfo<QLocale::Language>& info) {
                             return QLocale::languageToString(info.param).toStdString();
                         });

// The table pins the unit boundaries: below 1048576 bytes (1024 × 1024) the text stays in KB with
// one decimal, so 1048575 rounds to "1024.0 KB" while 1048576 becomes "1.0 MB". The same step
// repeats at 1073741824 for GB, and the decimal point stays "." under German.
TEST_P(ConvertUnderLocale, FileSizes) {
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 KB"},
        {512, "0.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {1572864, "1.5 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"},
        {5.5 * 1073741824.0, "5.5 GB"},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(convert::convertFileSizeToString(sample.bytes).toStdString(), sample.text) << sample.bytes;
}

// Below 3600 seconds the text is m:ss with unpadded minutes; from 3600 on it is h:mm:ss with
// uncapped hours, e.g. 360599 = 100 h 9 min 59 s gives "100:09:59".
TEST_P(ConvertUnderLocale, Durations) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"}, {9, "0:09"}, {59, "0:59"}, {60, "1:00"}, {61, "1:01"}, {600, "10:00"},
        {3599, "59:59"}, {3600, "1:00:00"}, {3601, "1:00:01"}, {3660, "1:01:00"}, {36000, "10:00:00"},
        {360000 + 599, "100:09:59"},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(convert::convertTimeToString(sample.seconds).toStdString(), sample.text) << sample.seconds;
}

// Each number is checked in both forms: the comma form groups by threes with ",". The zero form
// pads to eight digits but never truncates (123456789 keeps nine) and puts the minus ahead of the
// padding, so -1234 gives "-00001234".
TEST_P(ConvertUnderLocale, CountsAndIdentifiers) {
    const struct {
        qint64 number;
        const char* comma;
        const char* zero;
    } cases[] = {
        {0, "0", "00000000"},
        {1, "1", "00000001"},
        {42, "42", "00000042"},
        {999, "999", "00000999"},
        {1000, "1,000", "00001000"},
        {1234567, "1,234,567", "01234567"},
        {99999999, "99,999,999", "99999999"},
        {123456789, "123,456,789", "123456789"},
        {-1234, "-1,234", "-00001234"},
        {-1, "-1", "-00000001"},
    };
    for (const auto& sample : cases) {
        EXPECT_EQ(convert::convertToComma(sample.number).toStdString(), sample.comma) << sample.number;
        EXPECT_EQ(convert::convertToZeroFormat(sample.number).toStdString(), sample.zero) << sample.number;
    }
}

// All three numbers of the range text use the comma form, zeros included.
TEST_P(ConvertUnderLocale, ResultRangeUsesTheCommaForm) {
    EXPECT_EQ(convert::convertToResultString(1, 50, 1234).toStdString(), "1 - 50 of 1,234");
    EXPECT_EQ(convert::convertToResultString(1001, 1050, 1000000).toStdString(), "1,001 - 1,050 of 1,000,000");
    EXPECT_EQ(convert::convertToResultString(0, 0, 0).toStdString(), "0 - 0 of 0");
}

// The fixed moment is 7 March 2026, 14:05:09.042, one hour east of UTC. %e is the unpadded day, %F
// three-digit milliseconds, %j the day of the year (31+28+7 = 66), %w the weekday with Saturday as
// 6 and %z the offset. "%%" gives one percent sign, while an unknown directive such as %Q and a
// lone trailing % are copied as written.
TEST_P(ConvertUnderLocale, DatesFromClassicFormats) {
    const QDateTime date(QDate(2026, 3, 7), QTime(14, 5, 9, 42), QTimeZone(3600));
    const bool german = GetParam() == QLocale::German;
    const struct {
        const char* format;
        std::string text;
    } cases[] = {
        {"%Y/%m/%d", "2026/03/07"},
        {"%y-%e %H:%M:%S.%F", "26-7 14:05:09.042"},
        {"%I %p, day %j, weekday %w", "02 PM, day 066, weekday 6"},
        {"%z", "+0100"},
        {"100%% %Q", "100% %Q"},
        {"%B, %A", german ? "März, Samstag" : "March, Saturday"},
        {"trailing %", "trailing %"},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(convert::convertDateToString(date, QString::fromUtf8(sample.format)).toStdString(), sample.text)
            << sample.format;
}

// The text after the final separator is expected: empty when the text ends with it, and the whole
// text when the separator is absent. Separators may be longer than one character.
TEST(ConvertExtension, LastSeparatedPiece) {
    const struct {
        const char* text;
        const char* separator;
        const char* piece;
    } cases[] = {
        {"/movies/summer/clip.mov", "/", "clip.mov"},
        {"/movies/summer/", "/", ""},
        {"no separator", "/", "no separator"},
        {"a::b::c", "::", "c"},
        {"", "/", ""},
    };
    for (const auto& sample : cases)
        EXPECT_EQ(convert::getLastSeparatedString(QString::fromUtf8(sample.text), QString::fromUtf8(sample.separator))
                      .toStdString(),
                  sample.piece)
            << sample.text;
}

}  // namespace
}  // namespace cinebrook::testing
