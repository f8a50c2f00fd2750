#include "RoundedView.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace cinebrook {

namespace {

// From the path's current point, a line towards the corner that turns into an arc of the
// radius touching both the line in and the line out towards next: the arc that a pen drawing
// rounded corners makes. A corner without room for the radius gets the largest arc that fits.
void arcFromPointToPoint(QPainterPath& path, const QPointF& corner, const QPointF& next, qreal radius) {
    const QLineF in(corner, path.currentPosition());
    const QLineF out(corner, next);
    const qreal between = qDegreesToRadians(in.angleTo(out));
    const qreal halfTurn = std::abs(std::remainder(between, 2 * M_PI)) / 2;
    if (radius <= 0 || in.length() == 0 || out.length() == 0 || halfTurn <= 0 || halfTurn >= M_PI / 2) {
        path.lineTo(corner);
        return;
    }
    const qreal reach = std::min({radius / std::tan(halfTurn), in.length(), out.length()});
    const qreal fitted = reach * std::tan(halfTurn);
    const QPointF start = corner + (in.p2() - corner) * (reach / in.length());
    const QPointF end = corner + (next - corner) * (reach / out.length());
    path.lineTo(start);
    // The centre lies on the bisector, at the hypotenuse's length from the corner.
    const QPointF bisector = (start - corner) / reach + (end - corner) / reach;
    const QPointF centre = corner + bisector * (std::hypot(reach, fitted) / std::hypot(bisector.x(), bisector.y()));
    const QRectF circle(centre.x() - fitted, centre.y() - fitted, 2 * fitted, 2 * fitted);
    const qreal startAngle = QLineF(centre, start).angle();
    qreal sweep = QLineF(centre, end).angle() - startAngle;
    if (sweep > 180) sweep -= 360;
    if (sweep < -180) sweep += 360;
    path.arcTo(circle, startAngle, sweep);
}

}  // namespace

RoundedView::RoundedView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("roundedView"));
    setAttribute(Qt::WA_TranslucentBackground);
    awakeFromNib();
}

void RoundedView::awakeFromNib() { setViewAttr(defaultAlphaValue, defaultRadius); }

void RoundedView::setViewAttr(float alphaValue, float radius) {
    alphaValue_ = alphaValue;
    radius_ = radius;
    update();
}

void RoundedView::setAlphaValue(float alphaValue) {
    alphaValue_ = alphaValue;
    update();
}

void RoundedView::setRadius(float radius) {
    radius_ = radius;
    update();
}

QPainterPath RoundedView::roundedPath(const QSizeF& size, qreal radius) {
    const QRectF inset(strokeWidth, strokeWidth, size.width() - 2 * strokeWidth, size.height() - 2 * strokeWidth);
    const qreal minX = std::trunc(inset.left()), minY = std::trunc(inset.top());
    const qreal maxX = std::trunc(inset.left() + inset.width()), maxY = std::trunc(inset.top() + inset.height());
    const qreal midX = std::trunc(inset.left() + inset.width() / 2), midY = std::trunc(inset.top() + inset.height() / 2);
    QPainterPath path(QPointF(midX, minY));
    arcFromPointToPoint(path, {maxX, minY}, {maxX, midY}, radius);
    arcFromPointToPoint(path, {maxX, maxY}, {midX, maxY}, radius);
    arcFromPointToPoint(path, {minX, maxY}, {minX, midY}, radius);
    arcFromPointToPoint(path, inset.topLeft(), {midX, minY}, radius);
    path.closeSubpath();
    return path;
}

// The view's own rectangle, whatever its place in the window.
void RoundedView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = roundedPath(size(), radius_);
    QColor fill(Qt::black);
    fill.setAlphaF(alphaValue_);
    painter.fillPath(path, fill);
    QColor stroke(Qt::white);
    stroke.setAlphaF(alphaValue_);
    painter.strokePath(path, QPen(stroke, strokeWidth));
}

}  // namespace cinebrook
