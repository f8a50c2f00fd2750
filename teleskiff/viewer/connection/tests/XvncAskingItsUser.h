#pragma once

#include "XDisplayClients.h"
#include "XvncServer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace teleskiff {

// Xvnc without a password that asks the user at its own screen whether to accept each
// connection (-QueryConnect): vncconfig runs on its display and puts up the question, which the
// test answers by clicking one of its two buttons with xdotool. Unanswered, Xvnc refuses after
// its own time-out.
class XvncAskingItsUser {
public:
    enum class Answer { accept, reject };

    // Throws std::runtime_error when the server or vncconfig does not start.
    XvncAskingItsUser(const std::filesystem::path& folder, const std::string& geometry);

    std::uint16_t port() const { return server_->port(); }
    std::string displayName() const { return server_->displayName(); }
    std::string logText() const { return server_->process().logText(); }
    XDisplayClients& display() { return *display_; }

    // Whether the question is on the screen now.
    bool isAsking();
    // Clicks the button of the question that is on the screen; false when none is.
    bool answer(Answer answer);

private:
    std::unique_ptr<platform::testpeers::XvncServer> server_;
    std::unique_ptr<XDisplayClients> display_;
};

}  // namespace teleskiff
