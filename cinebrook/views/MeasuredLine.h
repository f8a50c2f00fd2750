#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>

namespace cinebrook {

// One line of a cell's text with its measurements kept for its text, font and width: a grid
// repainted on every scroll step shapes each title once, not three times a paint. What it gives
// is what measuring and eliding on the spot gives. Main thread only.
class MeasuredLine {
public:
    // Keeps the measurements when the text and font are those already held.
    void setText(const QString& text, const QFont& font);
    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }
    // The text's advance and the font's height; the zero size for the empty text.
    QSizeF size();
    // The text elided in its middle to the width.
    const QString& elided(qreal width);

private:
    QString text_;
    QFont font_;
    std::optional<QSizeF> size_;
    std::optional<qreal> elidedWidth_;
    QString elided_;
};

}  // namespace cinebrook
