#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace cinebrook {

// Window frames in the preferences are texts "{{x, y}, {width, height}}".
QString rectText(const QRect& rect);
// The first four numbers of the text, rounded to whole pixels; nothing when there are fewer
// or the size is empty (a damaged value must not shrink a window to nothing).
std::optional<QRect> rectFromText(const QString& text);

}  // namespace cinebrook
