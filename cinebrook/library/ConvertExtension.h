#pragma once

#include <QDateTime>
#include <QString>

namespace cinebrook {

// Texts for sizes, durations, dates, counts, identifiers and page ranges. Numbers always
// use "." for the decimal point and "," between thousands whatever the user's locale, as
// the library's columns, labels and identifiers are written; only the names of months
// and weekdays in dates follow the default locale.
namespace convertExtension_ {

// "%.1f KB" below 1 MiB (512 bytes is "0.5 KB"), "%.1f MB" below 1 GiB, else "%.1f GB".
QString convertFileSizeToString(double bytes);
// 59 -> "0:59", 61 -> "1:01", 3601 -> "1:00:01": minutes unpadded without hours.
QString convertTimeToString(int seconds);
// Classic %-codes: %Y %y %m %d %e %H %I %M %S %p %j %b %B %a %A %Z %z %%; any other
// character is copied as it is.
QString convertDateToString(const QDateTime& date, const QString& formatString);
// 1234567 -> "1,234,567", -1234 -> "-1,234".
QString convertToComma(qint64 number);
// 1 -> "00000001", -1 -> "-00000001": the item identifier form.
QString convertToZeroFormat(qint64 number);
// "1 - 50 of 1,234".
QString convertToResultString(qint64 startIndex, qint64 endIndex, qint64 totalResults);
// The text after the last separator, or the whole text without one.
QString getLastSeparatedString(const QString& text, const QString& sep);

}  // namespace convertExtension_
}  // namespace cinebrook
