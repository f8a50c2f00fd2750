/*
 * Returns the captured engine messages with each "\t(" of eight hex digits, a dot and four or more
 * digits rewritten to "\t(address.line)".
 */
#include "EngineMessages.h"

#include "LoggedMessages.h"

#include <regex>

namespace teleskiff {

std::vector<std::string> engineMessages(const platform::LogCapture& capture) {
    // Static, so the pattern is built once for all calls.
    static const std::regex addressAndLine("\t\\([0-9a-f]{8}\\.[0-9]{4,}\\)");
    std::vector<std::string> messages = loggedMessages(capture);
    for (std::string& message : messages) message = std::regex_replace(message, addressAndLine, "\t(address.line)");
    return messages;
}

}  // namespace teleskiff
