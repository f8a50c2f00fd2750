/*
 * Maps wheel notches onto moves of a matrix view's selection: wheelEvent feeds the notch counter
 * and passes the count and modifiers to the static moveMatrix, which the gallery grid also calls
 * for its own wheel.
 */
#include "BoxSelectMatrixItem.h"

#include <QWheelEvent>

#include <cstdlib>

namespace cinebrook {

BoxSelectMatrixItem::BoxSelectMatrixItem(MatrixView* targetMatrix, QWidget* parent)
    : QFrame(parent), targetMatrix_(targetMatrix) {}

void BoxSelectMatrixItem::moveMatrix(MatrixView& target, int notches, Qt::KeyboardModifiers modifiers) {
    using Direction = MatrixView::MoveDirection;
    const bool byRows = modifiers.testFlag(Qt::ControlModifier);
    // Ctrl picks rows over columns. Example: -2 notches with Ctrl make two down moves, and zero
    // notches make no call at all.
    const Direction direction = notches > 0 ? (byRows ? Direction::up : Direction::left)
                                            : (byRows ? Direction::down : Direction::right);
    for (int step = 0; step < std::abs(notches); ++step) target.selectMovedCell(direction, false, false);
}

void BoxSelectMatrixItem::wheelEvent(QWheelEvent* event) {
    event->accept();
    const int notches = wheelNotches_.addNotches(*event);
    if (targetMatrix_) moveMatrix(*targetMatrix_, notches, event->modifiers());
}

}  // namespace cinebrook
