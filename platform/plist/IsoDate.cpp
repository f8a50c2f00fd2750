/*
 * Converts between floating seconds since 1970 and the fixed UTC text form. Seconds are clamped
 * and floored, split into a day count and a second of the day, and the days turned into a
 * Gregorian date. Parsing checks each field and goes back through daysFromCivil. Both directions
 * share the same day arithmetic, so a formatted date parses back to its whole second.
 */
#include "IsoDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace platform::plist {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(CivilDate date) {
    // Counting years from March puts the leap day at the end of the year, and era floors toward
    // minus infinity for negative years; 1970-01-01 goes through era 4 and dayOfEra 135080 to 0.
    std::int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    std::int64_t yearOfEra = year - era * 400;
    std::int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse: day -1 gives era 4, dayOfEra 135079, dayOfYear 305, then month 12, day 31, year
// 1969.
CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    std::int64_t dayOfEra = days - era * 146097;
    std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

bool isLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; parse checks it before calling.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

const std::int64_t kEarliestSeconds = daysFromCivil({0, 1, 1}) * kSecondsPerDay;
const std::int64_t kLatestSeconds = daysFromCivil({10000, 1, 1}) * kSecondsPerDay - 1;

std::int64_t wholeSecondsWithinRange(double seconds) {
    // The clamping works on the double before the cast, so infinities and huge values never reach
    // the conversion; -0.5 floors to -1.
    if (std::isnan(seconds)) return 0;
    double floored = std::floor(seconds);
    if (floored <= static_cast<double>(kEarliestSeconds)) return kEarliestSeconds;
    if (floored >= static_cast<double>(kLatestSeconds)) return kLatestSeconds;
    return static_cast<std::int64_t>(floored);
}

// Reads exactly `count` decimal digits at `offset`; -1 when any is not a digit.
int digitsAt(std::string_view text, std::size_t offset, std::size_t count) {
    // The caller must make sure offset + count lies inside text; parse does so by checking the
    // length first.
    int number = 0;
    for (std::size_t i = offset; i < offset + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

std::string IsoDate::format(Date date) {
    std::int64_t seconds = wholeSecondsWithinRange(date.secondsSince1970);
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t secondOfDay = seconds % kSecondsPerDay;
    // Division truncates toward zero, so a negative remainder moves back one day: -1 second
    // becomes day -1 at second 86399, which is 1969-12-31T23:59:59Z.
    if (secondOfDay < 0) {
        secondOfDay += kSecondsPerDay;
        --days;
    }
    CivilDate civil = civilFromDays(days);
    // The clamp keeps the year to four digits, so the text is 20 characters plus its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
                  static_cast<long long>(civil.year), civil.month, civil.day,
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return text;
}

std::optional<Date> IsoDate::parse(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    int year = digitsAt(text, 0, 4);
    int month = digitsAt(text, 5, 2);
    int day = digitsAt(text, 8, 2);
    int hour = digitsAt(text, 11, 2);
    int minute = digitsAt(text, 14, 2);
    int second = digitsAt(text, 17, 2);
    // digitsAt's -1 for a non-digit fails each range test. 2024-02-29 passes and 2023-02-29 does
    // not, and daysInMonth is reached only once month is known to be 1 to 12.
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::int64_t seconds = daysFromCivil({year, month, day}) * kSecondsPerDay +
                           hour * 3600 + minute * 60 + second;
    return Date{static_cast<double>(seconds)};
}

}  // namespace platform::plist
