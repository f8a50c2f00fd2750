#pragma once

#include "Alert.h"

#include <memory>

namespace cinebrook {

// Shows alerts and waits for the answer. The program shows dialogs; tests answer from a
// script.
class AlertPresenter {
public:
    AlertPresenter() = default;
    // A copy is a presenter of its own, with a lifetime of its own.
    AlertPresenter(const AlertPresenter&) : AlertPresenter() {}
    AlertPresenter& operator=(const AlertPresenter&) { return *this; }
    virtual ~AlertPresenter() = default;
    virtual int runModal(const Alert& alert) = 0;

    // For work that may have to alert later, when another program answers: empty once this
    // presenter is gone.
    std::weak_ptr<AlertPresenter> lifetime() { return self_; }

private:
    std::shared_ptr<AlertPresenter> self_{this, [](AlertPresenter*) {}};
};

}  // namespace cinebrook
