#pragma once

#include "AlertPresenter.h"

namespace cinebrook {

// Shows each alert as an AlertDialog over the active window and waits for the answer.
class DialogAlertPresenter : public AlertPresenter {
public:
    int runModal(const Alert& alert) override;
};

}  // namespace cinebrook
