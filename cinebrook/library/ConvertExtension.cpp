/*
 * Turns sizes, durations, dates and counts into text, building digits and separators by hand so
 * that only month and weekday names come from a QLocale; the file-local helpers supply padding,
 * grouping, signs and each date code's text.
 */
#include "ConvertExtension.h"

#include <QLocale>

#include <cstdlib>
#include <optional>

namespace cinebrook::convertExtension_ {

namespace {

constexpr double kilobyte = 1024.0;
constexpr double megabyte = 1048576.0;
constexpr double gigabyte = 1073741824.0;

// "0%d" for 0..9, "%d" otherwise.
QString twoDigits(int value) {
    return value <= 9 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

QString padded(qint64 value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Groups of three digits joined by ",", never the locale's separator.
QString groupedDigits(quint64 magnitude) {
    QString digits = QString::number(magnitude);
    // Inserting from the right keeps the earlier positions valid: for "1234567" a comma goes in at
    // 4, then at 1, giving "1,234,567"; the loop stops before position 0, so no leading comma
    // appears.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return digits;
}

quint64 magnitudeOf(qint64 number) {
    // Negating after the cast to unsigned works for the lowest qint64 too, whose magnitude has no
    // signed form; -5 becomes 5.
    return number < 0 ? 0 - static_cast<quint64>(number) : static_cast<quint64>(number);
}

QString zoneOffset(const QDateTime& date) {
    // The offset comes in seconds; at 5 h 30 min west it is -19800, so -330 minutes, printed
    // "-0530".
    const int offsetMinutes = date.offsetFromUtc() / 60;
    const int magnitude = std::abs(offsetMinutes);
    return QStringLiteral("%1%2%3")
        .arg(offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

// The text of one %-code, or nothing for a code the classic syntax lacks.
std::optional<QString> dateField(const QDateTime& date, QChar code) {
    const QDate day = date.date();
    const QTime time = date.time();
    const QLocale names;
    switch (code.unicode()) {
    case 'Y': return QString::number(day.year());
    case 'y': return padded(day.year() % 100, 2);
    case 'm': return padded(day.month(), 2);
    case 'd': return padded(day.day(), 2);
    case 'e': return QString::number(day.day());
    case 'j': return padded(day.dayOfYear(), 3);
    case 'H': return padded(time.hour(), 2);
    // Midnight and noon show as 12; 13 h shows as "01".
    case 'I': return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, 2);
    case 'M': return padded(time.minute(), 2);
    case 'S': return padded(time.second(), 2);
    case 'F': return padded(time.msec(), 3);
    case 'p': return time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
    // Qt numbers Monday 1 to Sunday 7, so the remainder gives Sunday 0 and Monday 1.
    case 'w': return QString::number(day.dayOfWeek() % 7);
    case 'a': return names.dayName(day.dayOfWeek(), QLocale::ShortFormat);
    case 'A': return names.dayName(day.dayOfWeek(), QLocale::LongFormat);
    case 'b': return names.monthName(day.month(), QLocale::ShortFormat);
    case 'B': return names.monthName(day.month(), QLocale::LongFormat);
    case 'Z': return date.timeZoneAbbreviation();
    case 'z': return zoneOffset(date);
    case '%': return QStringLiteral("%");
    default: return std::nullopt;
    }
}

}  // namespace

QString convertFileSizeToString(double bytes) {
    // Anything below 1 MiB, zero and negatives included, is given in kilobytes.
    if (bytes < megabyte) return QString::asprintf("%.1f KB", bytes / kilobyte);
    if (bytes < gigabyte) return QString::asprintf("%.1f MB", bytes / megabyte);
    return QString::asprintf("%.1f GB", bytes / gigabyte);
}

QString convertTimeToString(int seconds) {
    int hours = 0;
    int rest = seconds;
    // Hours and minutes are split off only when reached, so 61 gives 1 minute with a rest of 1,
    // shown "1:01".
    if (seconds >= 3600) {
        hours = seconds / 3600;
        rest = seconds % 3600;
    }
    int minutes = 0;
    if (rest >= 60) {
        minutes = rest / 60;
        rest = rest % 60;
    }
    if (hours > 0) return QStringLiteral("%1:%2:%3").arg(hours).arg(twoDigits(minutes), twoDigits(rest));
    return QStringLiteral("%1:%2").arg(minutes).arg(twoDigits(rest));
}

QString convertDateToString(const QDateTime& date, const QString& formatString) {
    QString text;
    for (qsizetype i = 0; i < formatString.size(); ++i) {
        const QChar character = formatString[i];
        // A % at the very end has no code after it and is copied as it is.
        if (character != QLatin1Char('%') || i + 1 == formatString.size()) {
            text += character;
            continue;
        }
        if (std::optional<QString> field = dateField(date, formatString[i + 1])) {
            text += *field;
            ++i;
        } else {
            // For an unknown code only the % is copied here; the next pass copies the code
            // character itself, so "%q" stays "%q".
            text += character;
        }
    }
    return text;
}

QString convertToComma(qint64 number) {
    const QString digits = groupedDigits(magnitudeOf(number));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString convertToZeroFormat(qint64 number) {
    // The width is a minimum: numbers of more than eight digits keep every digit.
    const QString digits = QStringLiteral("%1").arg(magnitudeOf(number), 8, 10, QLatin1Char('0'));
    return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString convertToResultString(qint64 startIndex, qint64 endIndex, qint64 totalResults) {
    return QStringLiteral("%1 - %2 of %3")
        .arg(convertToComma(startIndex), convertToComma(endIndex), convertToComma(totalResults));
}

QString getLastSeparatedString(const QString& text, const QString& sep) {
    if (sep.isEmpty()) return text;
    // With no separator in the text the split gives one piece, the whole text; a text ending in
    // the separator gives "".
    return text.split(sep).constLast();
}

}  // namespace cinebrook::convertExtension_
