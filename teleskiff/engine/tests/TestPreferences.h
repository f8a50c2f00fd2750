#pragma once

#include "Defaults.h"
#include "Value.h"

#include <string>

namespace teleskiff {

// The viewer's preferences, for tests, in a folder of this process's own (XDG_CONFIG_HOME is
// pointed there before the store is first used), with the choice list "securitytypes"
// registered as "None", "SSL", "SSH". Call before anything reads the preferences.
class TestPreferences {
public:
    static platform::Defaults& isolated();

    // Host settings whose "securitytypes" choice is `securityType` ("None", "SSL" or "SSH").
    static platform::plist::Dictionary hostSettings(const std::string& securityType);

    // The two preferences that allow Wake-on-LAN, as the user would set them.
    static void setWakeOnLan(bool bonjourDisabled, bool wakeOnLanEnabled);
};

}  // namespace teleskiff
