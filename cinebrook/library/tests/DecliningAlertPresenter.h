#pragma once

#include "AlertPresenter.h"

namespace cinebrook::testing {

// For the peer programs that stand in for a second run: nothing is asked in a fresh start;
// should anything be, the alert is named on stderr and declined (its last button) rather than
// waited on.
class DecliningAlertPresenter : public AlertPresenter {
public:
    int runModal(const Alert& alert) override;
};

}  // namespace cinebrook::testing
