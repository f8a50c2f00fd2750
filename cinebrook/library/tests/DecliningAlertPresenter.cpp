/*
 * Reports an unexpected alert on stderr and declines it by answering its last button,
 * firstButtonAnswer plus button count minus one.
 */
#include "DecliningAlertPresenter.h"

#include <cstdio>

namespace cinebrook::testing {

int DecliningAlertPresenter::runModal(const Alert& alert) {
    std::fprintf(stderr, "unexpected alert: %s\n", alert.messageText.toUtf8().constData());
    return firstButtonAnswer + static_cast<int>(alert.buttonTitles.size()) - 1;
}

}  // namespace cinebrook::testing
