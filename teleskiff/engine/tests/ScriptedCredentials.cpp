/*
 * Answers an SSH tunnel's password requests and yes/no questions from queues filled at
 * construction, taking one answer per call in order. Each call is recorded under the mutex, for
 * the test to read afterwards.
 */
#include "ScriptedCredentials.h"

namespace teleskiff {

ScriptedCredentials::ScriptedCredentials(std::vector<std::optional<std::string>> passwords,
                                         std::vector<bool> questionAnswers)
    : passwords_(passwords.begin(), passwords.end()), questionAnswers_(questionAnswers.begin(), questionAnswers.end()) {}

std::vector<ScriptedCredentials::PasswordRequest> ScriptedCredentials::passwordRequests() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return passwordRequests_;
}

std::vector<ScriptedCredentials::Question> ScriptedCredentials::questions() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return questions_;
}

// A tunnel never asks for a whole login.
std::optional<platform::plist::Dictionary> ScriptedCredentials::credentialsForItem(
    const std::string&, const std::optional<std::string>&, const platform::plist::Array&, bool,
    const CredentialsDestination&) {
    return std::nullopt;
}

std::optional<std::string> ScriptedCredentials::passwordForItem(const std::string& itemName,
                                                                const std::optional<std::string>& title,
                                                                const std::optional<std::string>& text,
                                                                bool showPanel) {
    const std::lock_guard<std::mutex> guard(lock_);
    // Each request is recorded, even when no answer is left. E.g. with passwords {"", "phrase-2"},
    // the first call gets "", the second "phrase-2", and a third nullopt.
    passwordRequests_.push_back({itemName, title, text, showPanel});
    if (passwords_.empty()) return std::nullopt;
    std::optional<std::string> answer = passwords_.front();
    passwords_.pop_front();
    return answer;
}

bool ScriptedCredentials::askYesNo(const std::string& title, const std::string& text) {
    const std::lock_guard<std::mutex> guard(lock_);
    // Recorded first; once the answers are used up, the question is answered No.
    questions_.push_back({title, text});
    if (questionAnswers_.empty()) return false;
    const bool answer = questionAnswers_.front();
    questionAnswers_.pop_front();
    return answer;
}

}  // namespace teleskiff
