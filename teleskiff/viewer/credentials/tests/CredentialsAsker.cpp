/*
 * Runs a credentials request on its own thread and lets the test's main thread pump events until
 * that thread reports an answer. The destructor closes any visible panel until the thread
 * finishes, and then joins it.
 */
#include "CredentialsAsker.h"

#include "PanelDriver.h"
#include "QBXPanelWindow.h"

namespace teleskiff {

CredentialsAsker::CredentialsAsker(std::function<Answer()> ask)
    : thread_([this, ask = std::move(ask)] {
          answer_ = ask();
          // The flag is set after the answer is stored, so a thread that sees it true also sees
          // the answer.
          answered_ = true;
      }) {}

CredentialsAsker::~CredentialsAsker() {
    paneldriver::processEventsUntil([this] {
        if (QBXPanelWindow* panel = paneldriver::visiblePanel()) panel->close();
        return answered_.load();
    });
    thread_.join();
}

bool CredentialsAsker::waitForAnswer() {
    return paneldriver::processEventsUntil([this] { return answered_.load(); });
}

}  // namespace teleskiff
