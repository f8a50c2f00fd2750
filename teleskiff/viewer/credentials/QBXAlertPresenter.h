#pragma once

#include "QBXAlert.h"

namespace teleskiff {

// Shows alerts and waits for the answer, on the main thread. The program shows a dialog; tests
// answer from a script.
class QBXAlertPresenter {
public:
    virtual ~QBXAlertPresenter() = default;
    virtual int runModal(const QBXAlert& alert) = 0;
};

}  // namespace teleskiff
