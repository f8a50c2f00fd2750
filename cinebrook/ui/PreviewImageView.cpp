/*
 * A black-backed widget that draws its stored icon through the shared round-thumbnail routine. It
 * swallows single clicks, turns a left double-click into playing, and turns wheel notches into
 * selection steps; either collaborator is skipped while unset.
 */
#include "PreviewImageView.h"

#include "ArrayController.h"
#include "RoundThumbnail.h"
#include "ViewMain.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace cinebrook {

PreviewImageView::PreviewImageView(QWidget* parent) : QWidget(parent) {
    // The paint event covers the whole rectangle with black, so Qt need not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewImageView::setImage(const QIcon& image) {
    image_ = image;
    update();
}

void PreviewImageView::setIsExist(bool isExist) {
    isExist_ = isExist;
    update();
}

void PreviewImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    roundThumbnail_::draw(painter, QRectF(rect()), roundThumbnail_::naturalPixmap(image_), !isExist_,
                          roundThumbnail_::previewBadgeWidthMargin);
}

// Taken here so that nothing else (dragging the picture out, the window's own handling) runs.
void PreviewImageView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PreviewImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && viewMain_) viewMain_->playItem();
}

void PreviewImageView::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!filelistArrayController_) return;
    // Counts toward zero one step per whole notch: for example, 2 gives two selectPrevious calls
    // and -1 one selectNext.
    for (int notches = wheelNotches_.addNotches(*event); notches != 0; notches += notches > 0 ? -1 : 1) {
        if (notches > 0) filelistArrayController_->selectPrevious();
        else filelistArrayController_->selectNext();
    }
}

}  // namespace cinebrook
