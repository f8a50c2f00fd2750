#pragma once

#include <QPainterPath>
#include <QWidget>

namespace cinebrook {

// The dark, translucent, rounded background of a floating window: black fill and a white
// outline 1.5 points wide, both at the view's opacity. The controllers set the look each time
// they open their window. Main thread only.
class RoundedView : public QWidget {
    Q_OBJECT

public:
    static constexpr float defaultAlphaValue = 0.7f;
    static constexpr float defaultRadius = 20.0f;
    static constexpr qreal strokeWidth = 1.5;

    explicit RoundedView(QWidget* parent = nullptr);

    void awakeFromNib();
    // Both at once, redrawn.
    void setViewAttr(float alphaValue, float radius);
    void setAlphaValue(float alphaValue);
    float alphaValue() const { return alphaValue_; }
    void setRadius(float radius);
    float radius() const { return radius_; }

    // The outline for a view of that size: the rectangle inset by the stroke width, its edges
    // and middles cut to whole points, from the middle of its top edge round its four corners
    // (the last at the inset origin itself) with arcs of the radius.
    static QPainterPath roundedPath(const QSizeF& size, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float alphaValue_ = defaultAlphaValue;
    float radius_ = defaultRadius;
};

}  // namespace cinebrook
