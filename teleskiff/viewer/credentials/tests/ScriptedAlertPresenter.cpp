/*
 * Records every alert it is shown and answers with the next scripted value. When the script is
 * empty it fails the test and picks the alert's last button, which is firstButton plus the button
 * count minus one.
 */
#include "ScriptedAlertPresenter.h"

#include <gtest/gtest.h>

namespace teleskiff::testing {

int ScriptedAlertPresenter::runModal(const QBXAlert& alert) {
    shown_.push_back(alert);
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected alert: " << alert.messageText.toStdString();
        return QBXAlert::firstButton + static_cast<int>(alert.buttonTitles.size()) - 1;
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

}  // namespace teleskiff::testing
