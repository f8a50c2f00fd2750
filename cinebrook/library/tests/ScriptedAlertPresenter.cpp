/*
 * Records each alert before answering it with the next scripted number, so shownMessages also
 * lists alerts that had no answer.
 */
#include "ScriptedAlertPresenter.h"

#include <gtest/gtest.h>

namespace cinebrook::testing {

int ScriptedAlertPresenter::runModal(const Alert& alert) {
    shown_.push_back(alert);
    // An unscripted alert fails the test but lets it run on, answering 0.
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected alert: " << alert.messageText.toStdString();
        return 0;
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

QStringList ScriptedAlertPresenter::shownMessages() const {
    QStringList messages;
    for (const Alert& alert : shown_) messages.append(alert.messageText);
    return messages;
}

}  // namespace cinebrook::testing
