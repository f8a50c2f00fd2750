#pragma once

#include "AlertPresenter.h"

#include <deque>
#include <vector>

namespace cinebrook::testing {

// Answers alerts from a script, in order, and keeps every alert it was shown. An alert
// without a scripted answer fails the test.
class ScriptedAlertPresenter : public AlertPresenter {
public:
    explicit ScriptedAlertPresenter(std::deque<int> answers = {}) : answers_(std::move(answers)) {}

    void script(std::deque<int> answers) { answers_ = std::move(answers); }
    int runModal(const Alert& alert) override;

    const std::vector<Alert>& shown() const { return shown_; }
    QStringList shownMessages() const;
    bool allAnswered() const { return answers_.empty(); }

private:
    std::deque<int> answers_;
    std::vector<Alert> shown_;
};

}  // namespace cinebrook::testing
