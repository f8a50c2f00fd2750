#pragma once

#include "Alert.h"

namespace cinebrook {

// Shows alerts and waits for the answer. The program shows dialogs; tests answer from a
// script.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual int runModal(const Alert& alert) = 0;
};

}  // namespace cinebrook
