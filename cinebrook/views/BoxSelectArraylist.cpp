/*
 * Turns wheel notches from the counter into single selection steps on an array controller: each
 * positive notch calls selectPrevious, each negative one selectNext.
 */
#include "BoxSelectArraylist.h"

#include "ArrayController.h"

#include <QWheelEvent>

#include <cstdlib>

namespace cinebrook {

BoxSelectArraylist::BoxSelectArraylist(ArrayController* targetArrayController, QWidget* parent)
    : QFrame(parent), targetArrayController_(targetArrayController) {}

void BoxSelectArraylist::wheelEvent(QWheelEvent* event) {
    // Accepted before the target check, so the wheel never reaches the parent, even with no
    // controller set.
    event->accept();
    const int notches = wheelNotches_.addNotches(*event);
    if (!targetArrayController_) return;
    for (int step = 0; step < std::abs(notches); ++step) {
        if (notches > 0) targetArrayController_->selectPrevious();
        else targetArrayController_->selectNext();
    }
}

}  // namespace cinebrook
