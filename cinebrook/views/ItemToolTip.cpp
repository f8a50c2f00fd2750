/*
 * Turns a record's fields into the five-line tool tip text, using "-" for any value that is
 * unknown or not positive. literalToolTip then wraps the finished text as HTML, so Qt shows it
 * exactly as written and keeps its line breaks and spacing.
 */
#include "ItemToolTip.h"

#include "ConvertExtension.h"
#include "ManagedObject.h"
#include "RecordKeys.h"

#include <QStringList>

namespace cinebrook::itemToolTip {

using platform::objectstore::ManagedObject;

namespace {

QString videoText(const ManagedObject& record) {
    const QVariant width = record.value(recordKeys::imageWidth);
    const QVariant height = record.value(recordKeys::imageHeight);
    // Gives "-" when either dimension is absent or not positive. For example, 1920 and 1080 give
    // "1920 x 1080", while 1920 with no height gives "-".
    if (width.isNull() || height.isNull() || width.toInt() <= 0 || height.toInt() <= 0) return QStringLiteral("-");
    return QStringLiteral("%1 x %2").arg(width.toInt()).arg(height.toInt());
}

}  // namespace

QString timeText(qint64 seconds) {
    // Zero and negative values give "-" and are never passed to the converter.
    return seconds > 0 ? convertExtension_::convertTimeToString(static_cast<int>(seconds)) : QStringLiteral("-");
}

QString sizeText(qint64 bytes) {
    return bytes > 0 ? convertExtension_::convertFileSizeToString(static_cast<double>(bytes)) : QStringLiteral("-");
}

QString toolTipText(const ManagedObject& record) {
    return QStringList{record.stringValue(recordKeys::title),
                       QStringLiteral("Time: %1").arg(timeText(record.integerValue(recordKeys::playTime))),
                       QStringLiteral("Video: %1").arg(videoText(record)),
                       QStringLiteral("Size: %1").arg(sizeText(record.integerValue(recordKeys::fileSize))),
                       QStringLiteral("Path: %1").arg(record.stringValue(recordKeys::filePath))}
        .join(QLatin1Char('\n'));
}

QString literalToolTip(const QString& text) {
    QStringList escaped;
    // Each line is escaped on its own so that only the joining <br> tags stay markup. For example,
    // "a<b" becomes "a&lt;b", and white-space:pre keeps runs of spaces.
    for (const QString& line : text.split(QLatin1Char('\n'))) escaped.append(line.toHtmlEscaped());
    return QStringLiteral("<p style='white-space:pre'>") + escaped.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
}

}  // namespace cinebrook::itemToolTip
