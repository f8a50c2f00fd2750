/*
 * Tests three things. First, fixEncodings merging a stored encoding list into the registered one.
 * Second, UserDefaultsLoader::initialize run over a fixture resource in a scratch folder. The
 * checks cover what it rewrites in the stored host and encoding lists, which "global." values it
 * registers, and that an unreadable or missing resource leaves the stored file untouched. Third,
 * the shipped UserDefaults.plist in the checkout. Each registration test writes values through one
 * Defaults store and rereads them through another over the same folder, so the checks see what
 * reached disk.
 */
#include "EncodingList.h"
#include "LogCapture.h"
#include "PreferenceKeys.h"
#include "PropertyListFile.h"
#include "ResourceFolder.h"
#include "ScratchFolder.h"
#include "UserDefaultsLoader.h"
#include "ValueDescription.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <ostream>
#include <string>
#include <vector>

// Where the build put Teleskiff's resource folder in the checkout (defined in a source the build makes).
extern const char* const teleskiffResourcesDir;

namespace platform::plist {
// Failures show values as the log lines do.
void PrintTo(const Value& value, std::ostream* out) { *out << teleskiff::ValueDescription::of(value); }
}  // namespace platform::plist

namespace teleskiff {
namespace {

namespace fs = std::filesystem;
using platform::Defaults;
using platform::LogCapture;
using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

// use defaults to 1. Cases pass 0 so an entry differs from its registered twin.
Value encoding(const char* name, int use = 1) { return Dictionary{{"name", name}, {"use", use}}; }

// Registered order A, B, C, D. This list is both the merge reference and the fixture's
// encodingtypes.
const Array registeredEncodings{encoding("A"), encoding("B"), encoding("C"), encoding("D")};

// Reads the raw bytes, so any rewrite of the file, even a reformat, fails the comparison.
std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- The encodings merge on its own.

struct MergeCase {
    const char* name;
    Array stored;
    Array expected;
    // Each text need only appear somewhere in the captured log.
    std::vector<std::string> loggedTexts;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

class EncodingsMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(EncodingsMergeTest, KeepsTheUsersOrderAndTheRegisteredNames) {
    const MergeCase& c = GetParam();
    // Capture starts before the call so the merge's log lines are seen.
    LogCapture log;
    Array encodings = c.stored;

    // Merges in place: encodings is both input and result.
    UserDefaultsLoader::fixEncodings(encodings, registeredEncodings);

    EXPECT_EQ(encodings, c.expected);
    // Streaming the text names which expected line was missing.
    for (const std::string& text : c.loggedTexts) EXPECT_TRUE(log.containsText(text)) << text;
}

// Worked example for the first case, stored C, A. B is new, and its registered successor C is
// stored unchanged, so B goes in at index 0. D has no successor and goes last, giving B, C, A, D.
// With C's use at 0, C is no anchor, so B and D are appended in order. A name listed twice loses
// both entries, and A is not put back in that run.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodingsMergeTest,
    testing::Values(
        MergeCase{"NewEntriesGoBeforeTheirFirstUnchangedSuccessor",
                  {encoding("C"), encoding("A")},
                  {encoding("B"), encoding("C"), encoding("A"), encoding("D")},
                  {"Will insert Object:{name = B; use = 1; } at Index: 0 in:({name = C; use = 1; }, "
                   "{name = A; use = 1; })"}},
        MergeCase{"ASuccessorWhoseUseChangedIsNoAnchor",
                  {encoding("C", 0), encoding("A")},
                  {encoding("C", 0), encoding("A"), encoding("B"), encoding("D")},
                  {}},
        MergeCase{"EntryWithoutNameIsRemoved",
                  {encoding("A"), Dictionary{{"use", 1}}, encoding("B"), encoding("C"), encoding("D")},
                  registeredEncodings,
                  {"UserDefaultsLoader::fixEncodings Unknown global encoding:{use = 1; }"}},
        MergeCase{"UnknownNameIsRemoved",
                  {encoding("D"), encoding("gone", 0), encoding("C"), encoding("B"), encoding("A")},
                  {encoding("D"), encoding("C"), encoding("B"), encoding("A")},
                  {"Unknown global encoding:{name = gone; use = 0; }"}},
        MergeCase{"ANameListedTwiceIsLostWithBothEntries",
                  {encoding("A"), encoding("A"), encoding("B"), encoding("C"), encoding("D")},
                  {encoding("B"), encoding("C"), encoding("D")},
                  {"Unknown global encoding:{name = A; use = 1; }"}},
        MergeCase{"ASecondEntryThatDiffersGoesAlone",
                  {encoding("A"), encoding("A", 0), encoding("B"), encoding("C"), encoding("D")},
                  registeredEncodings,
                  {"Unknown global encoding:{name = A; use = 0; }"}},
        MergeCase{"EmptyListGetsTheRegisteredOne", {}, registeredEncodings, {}},
        MergeCase{"NonDictionaryEntryIsRemoved",
                  {Value("A"), encoding("A"), encoding("B"), encoding("C"), encoding("D")},
                  registeredEncodings,
                  {"Unknown global encoding:A"}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// ---- Registration on a fixture resource and a store in a scratch folder.

class RegistrationTest : public testing::Test {
protected:
    // Note that the fixture's securitytypes holds "default" at positions 0 and 3.
    void SetUp() override {
        Dictionary resource{
            {"encodingtypes", registeredEncodings},
            {"securitytypes", Array{"default", "None", "SSL", "default", "SSH"}},
            {"securityindex", 0},
            {"reverseportnumber", 5500},
            {"skiffhosts", Array{}},
        };
        writeResource(Value(resource));
    }

    void writeResource(const Value& contents) {
        std::string error;
        // Inside a void helper, an ASSERT failure returns from the helper only. The test itself
        // goes on.
        ASSERT_TRUE(platform::plist::PropertyListFile::writeAtomically(contents, resourceFile(), error)) << error;
    }

    void store(const std::string& key, const Value& value) {
        // A separate store writes the value to disk before start() opens its own.
        Defaults preferences("Teleskiff", preferencesFolder());
        ASSERT_TRUE(preferences.setValue(key, value));
    }

    // One start of the program: a fresh store over the folder, then the registration.
    std::unique_ptr<Defaults> start(bool expectRegistered = true) {
        // A new store each time stands for a fresh program start over the same files.
        auto preferences = std::make_unique<Defaults>("Teleskiff", preferencesFolder());
        // expectRegistered states whether initialize must report success. Unreadable-resource
        // tests pass false.
        EXPECT_EQ(UserDefaultsLoader::initialize(*preferences, resourceFile()), expectRegistered);
        return preferences;
    }

    fs::path resourceFile() const { return scratch_.path() / "UserDefaults.plist"; }
    fs::path preferencesFolder() const { return scratch_.path() / "preferences"; }
    // The byte comparisons read this file as the store's backing file.
    fs::path preferencesFile() const { return preferencesFolder() / "Teleskiff.plist"; }

private:
    // Gives each test its own folder for the resource and the preferences.
    platform::testpeers::ScratchFolder scratch_;
};

struct CleanupCase {
    const char* name;
    Array stored;
    Array expected;
    std::vector<std::string> loggedTexts;
};

void PrintTo(const CleanupCase& c, std::ostream* out) { *out << c.name; }

// Combines the registration fixture with parameters for the host-list cases.
class HostListCleanupTest : public RegistrationTest, public testing::WithParamInterface<CleanupCase> {};

TEST_P(HostListCleanupTest, StoresTheCleanedList) {
    const CleanupCase& c = GetParam();
    store(PreferenceKeys::hostList, c.stored);
    // Capture begins after storing, so only lines from start() are checked.
    LogCapture log;

    start();

    // A fresh store sees what start() wrote, not its in-memory state.
    Defaults reread("Teleskiff", preferencesFolder());
    EXPECT_EQ(reread.userValue(PreferenceKeys::hostList), Value(c.expected));
    for (const std::string& text : c.loggedTexts) EXPECT_TRUE(log.containsText(text)) << text;
}

// The cases show these rules. Run-time keys (connectionstatus, connectionstatustext,
// connectiontype, connectionimage) and the unknown QBXSilentLogin are dropped. Of entries sharing
// a bonjourname, only the first survives. Entries without one are kept even when identical. Each
// host's encodingtypes is merged as the global list is.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostListCleanupTest,
    testing::Values(
        CleanupCase{"RunTimeAndUnknownKeysDropped",
                    {Dictionary{{"hostname", "a"},
                                {"networkaddresses", "10.0.0.1"},
                                {"connectionstatus", -1},
                                {"connectionstatustext", "Closed."},
                                {"connectiontype", 1},
                                {"connectionimage", "/x/StatusBonjour.png"},
                                {"QBXSilentLogin", "QBXSilentLogin"},
                                {"reverseportnumber", 7},
                                {"sshoptions", "-C"}}},
                    {Dictionary{{"hostname", "a"},
                                {"networkaddresses", "10.0.0.1"},
                                {"reverseportnumber", 7},
                                {"sshoptions", "-C"}}},
                    {}},
        CleanupCase{"NonDictionarySkippedWithItsLine",
                    {Value("stray text"), Dictionary{{"hostname", "a"}}},
                    {Dictionary{{"hostname", "a"}}},
                    {"Defaults have weird values - skipping:\"stray text\""}},
        CleanupCase{"LaterDiscoveredDuplicateDropped",
                    {Dictionary{{"hostname", "first"}, {"bonjourname", "mac"}},
                     Dictionary{{"hostname", "typed"}},
                     Dictionary{{"hostname", "second"}, {"bonjourname", "mac"}},
                     Dictionary{{"hostname", "other"}, {"bonjourname", "pc"}}},
                    {Dictionary{{"hostname", "first"}, {"bonjourname", "mac"}},
                     Dictionary{{"hostname", "typed"}},
                     Dictionary{{"hostname", "other"}, {"bonjourname", "pc"}}},
                    {"host duplicate: mac"}},
        CleanupCase{"HandMadeDuplicatesKept",
                    {Dictionary{{"hostname", "same"}}, Dictionary{{"hostname", "same"}}},
                    {Dictionary{{"hostname", "same"}}, Dictionary{{"hostname", "same"}}},
                    {}},
        CleanupCase{"HostEncodingsMerged",
                    {Dictionary{{"hostname", "a"}, {"encodingtypes", Array{encoding("C"), encoding("A")}}}},
                    {Dictionary{{"hostname", "a"},
                                {"encodingtypes",
                                 Array{encoding("B"), encoding("C"), encoding("A"), encoding("D")}}}},
                    {}}),
    [](const testing::TestParamInfo<CleanupCase>& info) { return std::string(info.param.name); });

// With no stored host list, nothing is written for it, yet the merged encodings are. A stored
// empty list survives the next start as an empty list.
TEST_F(RegistrationTest, EmptyHostListIsNotWrittenWhileTheEncodingsAre) {
    store(PreferenceKeys::encodingTypes, Array{encoding("C"), encoding("A")});

    start();

    Defaults reread("Teleskiff", preferencesFolder());
    EXPECT_TRUE(reread.userValue(PreferenceKeys::hostList).isNull());
    EXPECT_EQ(reread.userValue(PreferenceKeys::encodingTypes),
              Value(Array{encoding("B"), encoding("C"), encoding("A"), encoding("D")}));

    store(PreferenceKeys::hostList, Array{});
    start();
    EXPECT_EQ(Defaults("Teleskiff", preferencesFolder()).userValue(PreferenceKeys::hostList), Value(Array{}));
}

// The "global." list leaves out both "default" elements while "securitytypes" keeps all five.
// Index keys get no "global." copy. These values sit only in the registered layer, never as user
// values.
TEST_F(RegistrationTest, GlobalListsLeaveOutDefaultAndTheFullListKeepsIt) {
    auto preferences = start();

    EXPECT_EQ(preferences->value("global.securitytypes"), Value(Array{"None", "SSL", "SSH"}));
    EXPECT_EQ(preferences->value("securitytypes"), Value(Array{"default", "None", "SSL", "default", "SSH"}));
    EXPECT_EQ(preferences->value("global.encodingtypes"), Value(registeredEncodings));
    EXPECT_TRUE(preferences->value("global.securityindex").isNull());
    EXPECT_TRUE(preferences->userValue("global.securitytypes").isNull());
}

// The first start drops both A entries. At the second start A counts as new, and its successor B
// is unchanged, so A goes in at index 0. This restores the registered order.
TEST_F(RegistrationTest, ANameStoredTwiceIsLostForOneRunAndBackAtTheNextStart) {
    store(PreferenceKeys::encodingTypes, Array{encoding("A"), encoding("A"), encoding("B"), encoding("C"), encoding("D")});

    start();
    EXPECT_EQ(Defaults("Teleskiff", preferencesFolder()).userValue(PreferenceKeys::encodingTypes),
              Value(Array{encoding("B"), encoding("C"), encoding("D")}));

    start();
    EXPECT_EQ(Defaults("Teleskiff", preferencesFolder()).userValue(PreferenceKeys::encodingTypes),
              Value(registeredEncodings));
}

TEST_F(RegistrationTest, UnreadableResourceLeavesTheStoredPreferencesByteForByte) {
    store(PreferenceKeys::hostList, Array{Dictionary{{"hostname", "a"}, {"connectionstatus", 1}}, Value("stray")});
    store(PreferenceKeys::encodingTypes, Array{encoding("C")});
    const std::string before = fileBytes(preferencesFile());
    // These are a truncated document and a document whose root is an array rather than a
    // dictionary. Both must make initialize fail.
    for (const char* contents : {"<plist><dict><key>x</key>", "<plist version=\"1.0\"><array/></plist>"}) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // start().
        std::ofstream(resourceFile(), std::ios::trunc) << contents;

        auto preferences = start(false);

        EXPECT_EQ(fileBytes(preferencesFile()), before) << contents;
        // A failed start registers nothing, so the registered encodings stay null.
        EXPECT_TRUE(preferences->registeredValue(PreferenceKeys::encodingTypes).isNull()) << contents;
    }
    // A missing resource must also fail and leave the stored file unchanged.
    fs::remove(resourceFile());
    start(false);
    EXPECT_EQ(fileBytes(preferencesFile()), before);
}

// ---- The shipped resource.

class ShippedUserDefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // teleskiffResourcesDir points at the checkout's copy, not an installed one.
        auto contents = platform::plist::PropertyListFile::read(
            fs::path(teleskiffResourcesDir) / "UserDefaults.plist", error);
        ASSERT_TRUE(contents && contents->asDictionary()) << error;
        defaults_ = *contents->asDictionary();
    }

    Array list(const char* key) const {
        auto found = defaults_.find(key);
        // A missing or non-array key gives an empty list, so callers' size checks fail instead of
        // indexing out of range.
        return found != defaults_.end() && found->second.asArray() ? *found->second.asArray() : Array();
    }

    Dictionary defaults_;
};

TEST_F(ShippedUserDefaultsTest, EveryEncodingIsOneTheEngineKnows) {
    const Array encodings = list(PreferenceKeys::encodingTypes);
    ASSERT_FALSE(encodings.empty());
    for (const Value& entry : encodings) {
        const Value* name = entry.find("name");
        ASSERT_NE(name, nullptr);
        // numberForName's result must test true for each shipped name.
        EXPECT_TRUE(EncodingList::numberForName(name->toString())) << name->toString();
    }
}

TEST_F(ShippedUserDefaultsTest, ValuesOtherCodeComparesWithStandWhereTheyAreLookedFor) {
    struct Expected {
        const char* listKey;
        std::size_t position;
        const char* value;
    };
    for (const Expected& expected : {Expected{"securitytypes", 1, "SSL"},
                                     Expected{"securitytypes", 2, "SSH"},
                                     Expected{"keyboardinput", 1, "Invasive"},
                                     Expected{"keyboardinput", 2, "None (view only)"},
                                     Expected{"hosttypes", 1, "Mac"},
                                     Expected{"hosttypes", 2, "Generic"},
                                     Expected{"cursortypes", 1, "None"},
                                     Expected{"colordepthtypes", 1, "32 bit"},
                                     Expected{"colordepthtypes", 2, "16 bit"},
                                     Expected{"windowsizetypes", 0, "Window"},
                                     Expected{"windowsizetypes", 1, "Fullscreen"},
                                     Expected{"bonjourconnectionactions", 1, "Autoconnect"},
                                     Expected{"panelcastconnectionactions", 1, "Autoconnect"}}) {
        const Array choices = list(expected.listKey);
        // The size check comes before indexing, so a short list stops this test instead of reading
        // out of range.
        ASSERT_GT(choices.size(), expected.position) << expected.listKey;
        EXPECT_EQ(choices[expected.position], Value(expected.value)) << expected.listKey;
    }
}

TEST_F(ShippedUserDefaultsTest, NoListHoldsDefaultAndDiscoveryConnectsNothingByItself) {
    // Any "default" element in a shipped list would fail this check. The fixture resource uses
    // that value deliberately.
    for (const auto& [key, value] : defaults_) {
        if (const Array* elements = value.asArray()) {
            EXPECT_EQ(std::count(elements->begin(), elements->end(), Value("default")), 0) << key;
        }
    }
    for (const auto& [actionList, indexKey] :
         {std::pair{"bonjourconnectionactions", "bonjourconnectionactionindex"},
          std::pair{"panelcastconnectionactions", "panelcastconnectionactionindex"}}) {
        const Array actions = list(actionList);
        const auto index = defaults_.find(indexKey);
        ASSERT_NE(index, defaults_.end()) << indexKey;
        // A negative index turns into a huge size_t and fails this bound check.
        ASSERT_LT(static_cast<std::size_t>(index->second.toInteger()), actions.size());
        // The registered index for discovered hosts must not select "Autoconnect".
        EXPECT_NE(actions[static_cast<std::size_t>(index->second.toInteger())], Value("Autoconnect"));
    }
}

TEST(ResourceFolderTest, TheBuiltProgramFindsItsPropertyLists) {
    for (const char* name : {"UserDefaults", "VNCAuthenticationMethods"}) {
        // ResourceFolder::file resolves each name with the "plist" extension.
        const fs::path file = ResourceFolder::file(name, "plist");
        std::string error;
        auto contents = platform::plist::PropertyListFile::read(file, error);
        ASSERT_TRUE(contents) << file << ": " << error;
        EXPECT_TRUE(contents->asDictionary()) << file;
        // The file found must match the checkout's copy byte for byte.
        EXPECT_EQ(fileBytes(file), fileBytes(fs::path(teleskiffResourcesDir) / (std::string(name) + ".plist")));
    }
}

}  // namespace
}  // namespace teleskiff
