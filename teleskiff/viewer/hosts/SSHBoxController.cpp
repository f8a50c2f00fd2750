/*
 * Keeps the SSH row of the host editor in step with the security index of the selected hosts. A
 * SelectionValue bound to that key emits changed on every selection change and on each edit of the
 * key, and observe then shows or hides the two SSH fields and moves the box below them. The first
 * fit runs from a zero-delay timer once the event loop starts.
 */
#include "SSHBoxController.h"

#include "PreferenceKeys.h"
#include "SelectionValue.h"

#include <QTimer>
#include <QWidget>

namespace teleskiff {

namespace {

// The position of "SSH" in "securitytypes".
constexpr std::int64_t sshSecurityIndex = 2;

}  // namespace

// The box's y is read before any observe call, so distanceFromTop_ holds its place with the SSH
// row shown, and every later move is measured from it.
SSHBoxController::SSHBoxController(QWidget* sshLabelTextField, QWidget* sshOptionsTextField, QWidget* subBox,
                                   QBXDragArrayController& hostController, QObject* parent)
    : QObject(parent),
      sshLabelTextField_(sshLabelTextField),
      sshOptionsTextField_(sshOptionsTextField),
      subBox_(subBox),
      securityIndex_(new SelectionValue(hostController, PreferenceKeys::securityIndex, this)),
      distanceFromTop_(subBox->y()) {
    connect(securityIndex_, &BoundValue::changed, this, &SSHBoxController::observe);
    // A zero delay queues the call until control returns to the event loop, after this constructor
    // and the caller's set-up have finished.
    QTimer::singleShot(0, this, &SSHBoxController::applicationDidFinishLaunching);
}

void SSHBoxController::applicationDidFinishLaunching() {
    observe();
}

bool SSHBoxController::selectedHostUsesSSH() const {
    // Only a value shared by every selected entry counts, so no selection or differing indices
    // hide the row.
    if (securityIndex_->state() != BoundValue::State::Single) return false;
    const platform::plist::Value index = securityIndex_->value();
    // A number only: an index typed as text is not the tunnel's.
    if (const std::int64_t* integer = index.asInteger()) return *integer == sshSecurityIndex;
    // A real is truncated toward zero, so 2.7 counts as SSH and 1.9 does not.
    if (const double* real = index.asReal()) return static_cast<std::int64_t>(*real) == sshSecurityIndex;
    return false;
}

void SSHBoxController::observe() {
    // Once any of the three widgets is destroyed, its QPointer reads null and nothing is changed.
    if (!sshLabelTextField_ || !sshOptionsTextField_ || !subBox_) return;
    const bool ssh = selectedHostUsesSSH();
    sshLabelTextField_->setVisible(ssh);
    sshOptionsTextField_->setVisible(ssh);
    // Hidden, the box sits rowHeight higher: a measured y of 120 becomes 95. Each call starts from
    // the stored place, so repeated calls never drift.
    subBox_->move(subBox_->x(), ssh ? distanceFromTop_ : distanceFromTop_ - rowHeight);
    subBox_->window()->update();
}

}  // namespace teleskiff
