/*
 * Test fixture helpers for the host list. SetUp opens a Defaults store named Teleskiff in a
 * scratch preferences folder and registers the build's UserDefaults.plist through
 * UserDefaultsLoader. Tests then build host dictionaries with host, write them as the host list
 * with storeHosts, and read back what was stored through storedHosts and storedNames. SetUp must
 * run before storeHosts, because preferences_ stays null until then.
 */
#include "HostListFixture.h"

#include "PreferenceKeys.h"
#include "UserDefaultsLoader.h"
#include "ValueDescription.h"

void platform::plist::PrintTo(const Value& value, std::ostream* out) {
    *out << teleskiff::ValueDescription::of(value);
}

// Where the build put Teleskiff's resource folder in the checkout (defined in a source the build makes).
extern const char* const teleskiffResourcesDir;

namespace teleskiff {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

void HostListFixture::SetUp() {
    preferences_ = std::make_unique<platform::Defaults>("Teleskiff", preferencesFolder());
    // A failed registration is a fatal failure in SetUp, so gtest skips the test body.
    ASSERT_TRUE(UserDefaultsLoader::initialize(
        *preferences_, std::filesystem::path(teleskiffResourcesDir) / "UserDefaults.plist"));
}

Dictionary HostListFixture::host(const std::string& name, const std::string& addresses, Dictionary more) {
    // insert_or_assign makes the name and addresses override any same keys passed in `more`.
    more.insert_or_assign(PreferenceKeys::hostName, name);
    more.insert_or_assign(PreferenceKeys::networkAddresses, addresses);
    return more;
}

void HostListFixture::storeHosts(const std::vector<Dictionary>& hosts) {
    ASSERT_TRUE(preferences_->setValue(PreferenceKeys::hostList, Array(hosts.begin(), hosts.end())));
}

Array HostListFixture::storedHosts() const {
    // A separate Defaults on the same folder, so the list reflects what was stored rather than
    // preferences_'s own state.
    platform::Defaults reread("Teleskiff", preferencesFolder());
    return reread.arrayForKey(PreferenceKeys::hostList);
}

std::vector<std::string> HostListFixture::storedNames() const {
    std::vector<std::string> names;
    for (const Value& host : storedHosts()) {
        const Value* name = host.find(PreferenceKeys::hostName);
        // A host with no name key yields an empty string, so the names stay aligned with their
        // stored positions.
        names.push_back(name ? name->toString() : std::string());
    }
    return names;
}

std::vector<std::string> HostListFixture::names(const std::vector<HostEntryHandle>& entries) {
    std::vector<std::string> names;
    for (const HostEntryHandle& entry : entries) names.push_back(entry->value(PreferenceKeys::hostName).toString());
    return names;
}

}  // namespace teleskiff
