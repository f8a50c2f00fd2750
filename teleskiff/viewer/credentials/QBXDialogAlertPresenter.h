#pragma once

#include "QBXAlertPresenter.h"

namespace teleskiff {

// Shows each alert as an application-modal message box: the buttons in the given order, the
// first one the default, the last one also taken by Escape and by closing the box.
class QBXDialogAlertPresenter : public QBXAlertPresenter {
public:
    int runModal(const QBXAlert& alert) override;
};

}  // namespace teleskiff
