/*
 * Gives tests one preferences store that lives in a scratch folder of this process. The first call
 * to isolated() points XDG_CONFIG_HOME at that folder, checks that the store the loader returns
 * sits under it, and registers the three security types as defaults. hostSettings and setWakeOnLan
 * call isolated() first, so any of the three may come first.
 */
#include "TestPreferences.h"

#include "ScratchFolder.h"
#include "UserDefaultsLoader.h"

#include <cstdlib>
#include <stdexcept>

namespace teleskiff {

namespace {

const platform::plist::Array securityTypes{"None", "SSL", "SSH"};

platform::Defaults& makeIsolated() {
    static platform::testpeers::ScratchFolder folder;
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    platform::Defaults& preferences = UserDefaultsLoader::preferences();
    // rfind at position 0 tests whether the store's path starts with the scratch folder; a store
    // opened before the variable was set lies elsewhere and fails here.
    if (preferences.path().string().rfind(folder.path().string(), 0) != 0) {
        throw std::logic_error("the preferences were used before TestPreferences::isolated()");
    }
    preferences.registerDefaults({{"securitytypes", securityTypes}});
    return preferences;
}

}  // namespace

platform::Defaults& TestPreferences::isolated() {
    // The static is set only once; if makeIsolated throws, the next call tries again.
    static platform::Defaults& preferences = makeIsolated();
    return preferences;
}

platform::plist::Dictionary TestPreferences::hostSettings(const std::string& securityType) {
    isolated();
    for (std::size_t index = 0; index < securityTypes.size(); ++index) {
        if (securityTypes[index].toString() == securityType) {
            // The setting holds the position in the list, so "SSH" gives securityindex 2; a name
            // not in the list throws below.
            return {{"securityindex", static_cast<int>(index)}};
        }
    }
    throw std::invalid_argument("no security type " + securityType);
}

void TestPreferences::setWakeOnLan(bool bonjourDisabled, bool wakeOnLanEnabled) {
    isolated().setValue("bonjourdisabled", bonjourDisabled);
    isolated().setValue("bonjourwolenabled", wakeOnLanEnabled);
}

}  // namespace teleskiff
