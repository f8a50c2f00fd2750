/*
 * Converts a rectangle to and from the bracketed text form that the preferences keep.
 */
#include "RectText.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace cinebrook {

QString rectText(const QRect& rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

std::optional<QRect> rectFromText(const QString& text) {
    static const QRegularExpression number(QStringLiteral("-?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    std::vector<int> values;
    for (auto match = number.globalMatch(text); match.hasNext() && values.size() < 4;) {
        double value = match.next().captured().toDouble();
        // Bounding each number keeps lround and the int cast in range, and one bad number rejects
        // the whole text.
        if (!std::isfinite(value) || std::fabs(value) > 1e6) return std::nullopt;
        values.push_back(static_cast<int>(std::lround(value)));
    }
    // Example: "{{10.4, -3.6}, {800, 600}}" gives QRect(10, -4, 800, 600), while a width or height
    // of 0 gives nothing.
    if (values.size() < 4 || values[2] <= 0 || values[3] <= 0) return std::nullopt;
    return QRect(values[0], values[1], values[2], values[3]);
}

}  // namespace cinebrook
