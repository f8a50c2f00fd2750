#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>

class QWidget;

namespace cinebrook {

// The themed look of a top-level window (the library and log windows): the theme picture of
// "optWindowThemeNo" along the window's top edge, tiled across its width, and the picture's
// base colour below. The background is painted under the window's children at every paint,
// so a resize costs no picture of the window's size. What is drawn straight on the background
// takes a readable colour; the lists keep their standard colours. Themes 1 "gray_top", 2 "black_top",
// 3 "white_top"; any other number leaves the style's own background. Its minimum size is at
// least 150 in each direction.
class PolishedWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int minimumSide = 150;

    // Themes the window for as long as both live; the window's own minimum size is raised.
    explicit PolishedWindow(QWidget* window);
    ~PolishedWindow() override;

    // The picture of a theme number, "" when the number has none.
    static QString themeImageName(int themeNo);

    QWidget* window() const { return window_; }
    const QImage& bgImage() const { return bgImage_; }
    // The theme picture's bottom-left pixel; invalid without a theme.
    QColor bgColor() const { return bgColor_; }

    // Re-reads "optWindowThemeNo" and repaints the whole window at once.
    void changeWindowTheme();
    // Both sides are raised to minimumSide.
    void setMinSize(QSize size);

    // The background of a window of that size, as painted under its children.
    void paintBackground(QPainter& painter, QSize size) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setWindowBGImage();
    void setWindowBGColor();
    void applyTextColors();
    static bool isInsideList(const QWidget* widget);

    QPointer<QWidget> window_;
    QImage bgImage_;
    QPixmap bgPattern_;  // the picture, ready to tile
    QColor bgColor_;
};

}  // namespace cinebrook
