#pragma once

#include "EngineApplication.h"

namespace teleskiff::fuzzing {

// An application that offers no logins and drops pasteboard texts and beeps: all a read loop
// can ask of it.
class QuietApplication final : public EngineApplication {
public:
    platform::plist::Dictionary authenticationMethods() override { return {}; }
    std::optional<platform::plist::Dictionary> credentialsForItem(const std::string&, const std::optional<std::string>&,
                                                                  const platform::plist::Array&, bool,
                                                                  const CredentialsDestination&) override {
        return std::nullopt;
    }
    std::optional<std::string> passwordForItem(const std::string&, const std::optional<std::string>&,
                                               const std::optional<std::string>&, bool) override {
        return std::nullopt;
    }
    void copyStringToPasteboard(const std::string&) override {}
    void beep() override {}
};

}  // namespace teleskiff::fuzzing
