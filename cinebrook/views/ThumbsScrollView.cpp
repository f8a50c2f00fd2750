/*
 * Scrolls the thumbnail grid over a dark ground and sends drags and drops that land on the
 * viewport around the grid through the grid's own rules, so the whole visible area takes files.
 * The grid is not resized with the viewport; it keeps the size it gives itself and sits at the top
 * left.
 */
#include "ThumbsScrollView.h"

#include "ThumbsMatrix.h"

#include <QDropEvent>
#include <QMouseEvent>

namespace cinebrook {

namespace {

const QColor groundColor(38, 38, 38);

}  // namespace

ThumbsScrollView::ThumbsScrollView(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFrameShape(QFrame::NoFrame);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, groundColor);
    ground.setColor(QPalette::Base, groundColor);
    setPalette(ground);
    viewport()->setAutoFillBackground(true);
    // Drag events reaching the viewport are handed to this area's handlers below.
    viewport()->setAcceptDrops(true);
    setAcceptDrops(true);
}

void ThumbsScrollView::setMatrix(ThumbsMatrix* matrix) {
    matrix_ = matrix;
    // The scroll area takes ownership of the grid; matrix_ is kept for the drop checks.
    setWidget(matrix);
}

// Accepted so a press on the empty ground goes no further up the widgets.
void ThumbsScrollView::mousePressEvent(QMouseEvent* event) { event->accept(); }

bool ThumbsScrollView::acceptsDrop(const QDropEvent& event) const {
    // With no grid set every drag is refused.
    return matrix_ && matrix_->acceptsDrop(event.mimeData(), event.source());
}

void ThumbsScrollView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrop(*event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ThumbsScrollView::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrop(*event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ThumbsScrollView::dropEvent(QDropEvent* event) {
    if (matrix_ && matrix_->performDrop(event->mimeData(), event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace cinebrook
