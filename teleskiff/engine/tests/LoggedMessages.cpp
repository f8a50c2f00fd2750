/*
 * Strips the prefix from captured engine log lines and checks whether one exact message was
 * logged; wasLogged rebuilds the whole list on each call.
 */
#include "LoggedMessages.h"

#include <algorithm>

namespace teleskiff {

std::vector<std::string> loggedMessages(const platform::LogCapture& capture) {
    std::vector<std::string> messages;
    for (const std::string& line : capture.lines()) {
        if (!line.starts_with("\t(")) continue;
        // The prefix ends at the first space after the first ')'. With no ')', the search starts
        // at npos and finds nothing, so the line is dropped.
        const auto prefixEnd = line.find(' ', line.find(')'));
        if (prefixEnd != std::string::npos) messages.push_back(line.substr(prefixEnd + 1));
    }
    return messages;
}

bool wasLogged(const platform::LogCapture& capture, std::string_view message) {
    const auto messages = loggedMessages(capture);
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

}  // namespace teleskiff
