/*
 * Checks how UserDefaultsLoader::defaultValueFromDictionary picks a per-host choice. Each
 * parameterized case fills a fresh Defaults store in its own temporary folder with registered
 * values and stored user values. It then looks up a key against a host dictionary. For list keys
 * the expectations require this index order: the host's index first, then the stored global index,
 * then the registered one. An index that is out of range or not numeric yields element zero. A
 * last test checks that the loader's shared preferences() store uses the "Teleskiff" domain under
 * XDG_CONFIG_HOME.
 */
#include "UserDefaultsLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace teleskiff {
namespace {

namespace fs = std::filesystem;
using platform::Defaults;
using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

// Index 2 is "SSH" and index 3 is "Other", so index 4 is the first position past the end.
const Array kSecurityTypes{"None", "SSL", "SSH", "Other"};

// The name field names the generated test and is all that PrintTo shows. host is passed straight
// to the lookup. userPreferences goes through setValue, and registeredPreferences through
// registerDefaults.
struct LookupCase {
    const char* name;
    Dictionary host;
    Dictionary userPreferences;
    Dictionary registeredPreferences;
    const char* key;
    Value expected;
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

// emplace keeps any "securitytypes" entry already present in the dictionary that is passed in.
Dictionary securityList(Dictionary more = {}) {
    more.emplace("securitytypes", kSecurityTypes);
    return more;
}

// The same host index read through each of the seven choice lists, each holding the name of
// its own index key at that index.
LookupCase pairedListCase(const char* name, const char* listKey, const char* indexKey) {
    // The host index is 1. If the lookup read the wrong index key, it would fall back to index 0
    // and return "first" instead of indexKey.
    return {name, {{indexKey, 1}}, {{listKey, Array{"first", indexKey}}}, {}, listKey,
            Value(indexKey)};
}

// mkdtemp fills in the XXXXXX inside the string's buffer. If it fails, folder_ stays empty, and
// every test asserts on that before use.
class TemporaryPreferences {
public:
    TemporaryPreferences() {
        std::string pattern = (fs::temp_directory_path() / "lookup-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~TemporaryPreferences() {
        // Removal errors are swallowed so the destructor never throws.
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
};

// The member is built anew for each test, so every case gets its own empty folder.
class PerHostLookupTest : public testing::TestWithParam<LookupCase> {
protected:
    TemporaryPreferences temporary_;
};

TEST_P(PerHostLookupTest, GivesTheHostsChoice) {
    const LookupCase& c = GetParam();
    ASSERT_FALSE(temporary_.folder().empty());
    Defaults preferences("Teleskiff", temporary_.folder());
    // Registered values and user values are separate layers, which is what the
    // global-over-registered cases rely on.
    preferences.registerDefaults(c.registeredPreferences);
    for (const auto& [key, value] : c.userPreferences) {
        ASSERT_TRUE(preferences.setValue(key, value));
    }

    // This overload reads from the store passed in rather than from the shared one.
    EXPECT_EQ(UserDefaultsLoader::defaultValueFromDictionary(c.host, c.key, preferences),
              c.expected);
}

// Worked examples: "default" counts as position 0, so index 3 gives "SSH". A host index of 0 still
// beats a global index of 2. A non-numeric host index "abc" gives "None" rather than falling back
// to the global index 2. A real value 2.0 or the string "2" reads as 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PerHostLookupTest,
    testing::Values(
        LookupCase{"HostIndexOverGlobalIndex", {{"securityindex", 2}},
                   securityList({{"securityindex", 3}}), {}, "securitytypes", "SSH"},
        LookupCase{"HostIndexWithoutGlobalIndex", {{"securityindex", 2}}, securityList(), {},
                   "securitytypes", "SSH"},
        LookupCase{"HostWithoutIndexUsesGlobal", {}, securityList({{"securityindex", 3}}), {},
                   "securitytypes", "Other"},
        LookupCase{"HostWithoutIndexUsesRegisteredGlobal", {}, securityList(),
                   {{"securityindex", 1}}, "securitytypes", "SSL"},
        LookupCase{"NeitherIndexGivesFirst", {}, securityList(), {}, "securitytypes", "None"},
        LookupCase{"HostZeroOverGlobalIndex", {{"securityindex", 0}},
                   securityList({{"securityindex", 2}}), {}, "securitytypes", "None"},
        LookupCase{"OtherKeyFromHostOnly", {{"sshoptions", "-C"}}, {{"sshoptions", "-X"}},
                   {{"sshoptions", "-Y"}}, "sshoptions", "-C"},
        LookupCase{"OtherKeyAbsentFromHostIsNull", {}, {{"sshoptions", "-X"}},
                   {{"sshoptions", "-Y"}}, "sshoptions", Value()},
        LookupCase{"DefaultElementCountsInPositions", {{"securityindex", 3}},
                   {{"securitytypes", Array{"default", "None", "SSL", "SSH"}}}, {},
                   "securitytypes", "SSH"},
        LookupCase{"DefaultElementAtZero", {},
                   {{"securitytypes", Array{"default", "None", "SSL", "SSH"}}}, {},
                   "securitytypes", "default"},
        LookupCase{"UserListOverRegisteredList", {{"securityindex", 1}},
                   {{"securitytypes", Array{"u0", "u1", "u2"}}},
                   {{"securitytypes", Array{"r0", "r1"}}}, "securitytypes", "u1"},
        LookupCase{"RegisteredList", {{"securityindex", 1}}, {},
                   {{"securitytypes", Array{"r0", "r1"}}}, "securitytypes", "r1"},
        LookupCase{"NegativeIndexGivesFirst", {{"securityindex", -1}}, securityList(), {},
                   "securitytypes", "None"},
        LookupCase{"IndexAtEndGivesFirst", {{"securityindex", 4}}, securityList(), {},
                   "securitytypes", "None"},
        LookupCase{"HugeIndexGivesFirst", {{"securityindex", INT64_MAX}}, securityList(), {},
                   "securitytypes", "None"},
        LookupCase{"GlobalIndexPastEndGivesFirst", {}, securityList({{"securityindex", 9}}), {},
                   "securitytypes", "None"},
        LookupCase{"DecimalStringIndex", {{"securityindex", "2"}}, securityList(), {},
                   "securitytypes", "SSH"},
        LookupCase{"NonNumericStringIndexGivesFirst", {{"securityindex", "abc"}},
                   securityList({{"securityindex", 2}}), {}, "securitytypes", "None"},
        LookupCase{"RealIndex", {{"securityindex", 2.0}}, securityList(), {}, "securitytypes",
                   "SSH"},
        LookupCase{"MissingListIsNull", {{"securityindex", 1}}, {}, {}, "securitytypes",
                   Value()},
        LookupCase{"ListNotAnArrayIsNull", {}, {{"securitytypes", "SSL"}}, {}, "securitytypes",
                   Value()},
        LookupCase{"EmptyListIsNull", {}, {{"securitytypes", Array{}}}, {}, "securitytypes",
                   Value()},
        pairedListCase("KeyboardInput", "keyboardinput", "keyboardindex2"),
        pairedListCase("SecurityTypes", "securitytypes", "securityindex"),
        pairedListCase("HostTypes", "hosttypes", "hosttypeindex"),
        pairedListCase("CursorTypes", "cursortypes", "cursorindex"),
        pairedListCase("ColorDepthTypes", "colordepthtypes", "colordepthindex"),
        pairedListCase("FailureTypes", "failuretypes", "failuretypeindex"),
        pairedListCase("WindowSizeTypes", "windowsizetypes", "windowsizeindex")),
    [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(PerHostLookupPreferencesTest, ReadsTheViewersOwnDomain) {
    TemporaryPreferences temporary;
    ASSERT_FALSE(temporary.folder().empty());
    // The variable's prior state is saved so it can be restored.
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    std::string saved = previous ? previous : "";
    ::setenv("XDG_CONFIG_HOME", temporary.folder().c_str(), 1);
    // The expectations below require the shared store to take its folder from XDG_CONFIG_HOME as
    // set at this call.
    Defaults& preferences = UserDefaultsLoader::preferences();
    // The variable is restored right away so that later tests see the original environment.
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(preferences.domain(), "Teleskiff");
    EXPECT_EQ(preferences.path().parent_path(), temporary.folder() / "preferences");

    // The two-argument lookup must read this shared store, so registering here changes its result.
    preferences.registerDefaults({{"colordepthtypes", Array{"32 bit", "16 bit"}}});
    EXPECT_EQ(UserDefaultsLoader::defaultValueFromDictionary({{"colordepthindex", 1}},
                                                             "colordepthtypes"),
              Value("16 bit"));
}

}  // namespace
}  // namespace teleskiff
