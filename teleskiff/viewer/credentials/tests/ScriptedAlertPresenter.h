#pragma once

#include "QBXAlertPresenter.h"

#include <deque>
#include <vector>

namespace teleskiff::testing {

// Answers alerts from a script, in order, and keeps every alert it was shown. An alert without
// a scripted answer fails the test.
class ScriptedAlertPresenter : public QBXAlertPresenter {
public:
    explicit ScriptedAlertPresenter(std::deque<int> answers = {}) : answers_(std::move(answers)) {}

    int runModal(const QBXAlert& alert) override;
    // One more answer at the end of the script.
    void answerNextWith(int answer) { answers_.push_back(answer); }

    const std::vector<QBXAlert>& shown() const { return shown_; }

private:
    std::deque<int> answers_;
    std::vector<QBXAlert> shown_;
};

}  // namespace teleskiff::testing
