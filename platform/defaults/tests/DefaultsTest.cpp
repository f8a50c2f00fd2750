/*
 * Tests Defaults within one process: how a user value over a registered default reads through each
 * typed getter, which changes reach observers, the permissions of the first folder and file
 * written, refused domain names, the default folder chosen from environment variables, and the one
 * shared instance per domain. EnvironmentTest changes environment variables for one test and
 * restores them in TearDown.
 */
#include "Defaults.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using plist::Array;
using plist::Dictionary;
using plist::Value;

// Expected result of each typed getter for key "k"; a null registered or user value means that one
// is not set at all.
struct TypedCase {
    const char* name;
    Value registered;  // null: none
    Value user;        // null: none
    bool boolean;
    std::int64_t integer;
    double real;
    std::string string;
    std::size_t arraySize;
    std::size_t dictionarySize;
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class DefaultsValueTest : public testing::TestWithParam<TypedCase> {
protected:
    TemporaryFolder folder_;
};

// The first instance is closed at the end of its block, so the second reads only what reached the
// file.
TEST_P(DefaultsValueTest, UserValuesOverRegisteredOnesAndTypedReadings) {
    const TypedCase& c = GetParam();
    {
        Defaults defaults("Test", folder_.path());
        if (!c.registered.isNull()) defaults.registerDefaults({{"k", c.registered}});
        if (!c.user.isNull()) {
            ASSERT_TRUE(defaults.setValue("k", c.user));
        }

        EXPECT_EQ(defaults.value("k"), c.user.isNull() ? c.registered : c.user);
        EXPECT_EQ(defaults.userValue("k"), c.user);
        EXPECT_EQ(defaults.registeredValue("k"), c.registered);
        EXPECT_EQ(defaults.boolForKey("k"), c.boolean);
        EXPECT_EQ(defaults.integerForKey("k"), c.integer);
        EXPECT_DOUBLE_EQ(defaults.realForKey("k"), c.real);
        EXPECT_EQ(defaults.stringForKey("k"), c.string);
        EXPECT_EQ(defaults.arrayForKey("k").size(), c.arraySize);
        EXPECT_EQ(defaults.dictionaryForKey("k").size(), c.dictionarySize);
    }
    // Only the user's value reaches the file; registered ones stay in memory.
    Defaults reread("Test", folder_.path());
    EXPECT_EQ(reread.value("k"), c.user);
}

// Readings the cases expect: "12abc" gives integer 12 and true; "YES" gives true but integer 0;
// 2.5 gives integer 2; a dictionary over a registered array gives array size 0, since only the
// effective value is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultsValueTest,
    testing::Values(
        TypedCase{"Neither", Value(), Value(), false, 0, 0, "", 0, 0},
        TypedCase{"RegisteredOnly", Value(5), Value(), true, 5, 5, "5", 0, 0},
        TypedCase{"UserOverRegistered", Value(5), Value("12abc"), true, 12, 12, "12abc", 0, 0},
        TypedCase{"UserYes", Value(false), Value("YES"), true, 0, 0, "YES", 0, 0},
        TypedCase{"UserNo", Value(true), Value("no"), false, 0, 0, "no", 0, 0},
        TypedCase{"UserRealOverRegisteredArray", Value(Array{1, 2}), Value(2.5), true, 2, 2.5,
                  "2.5", 0, 0},
        TypedCase{"UserDictionaryOverRegisteredArray", Value(Array{1, 2}),
                  Value(Dictionary{{"a", 1}}), false, 0, 0, "", 0, 1},
        TypedCase{"RegisteredArray", Value(Array{1, 2}), Value(), false, 0, 0, "", 2, 0}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

class DefaultsTest : public testing::Test {
protected:
    // Two levels below the temporary folder, so neither exists until the first write makes both.
    fs::path preferencesFolder() const { return folder_.path() / "config" / "preferences"; }

    TemporaryFolder folder_;
};

// Traced: 1 equals the registered value, so nothing changes; 2 is heard, its repeat is not;
// registered 3 hides under 2; the first removal reveals 3, the second removes nothing; registered
// 4 is heard; 5 from the other instance is heard on the first reload only; 6 comes after
// removeObserver.
TEST_F(DefaultsTest, ObserversHearEachRealChangeOnce) {
    Defaults defaults("Test", preferencesFolder());
    defaults.registerDefaults({{"k", 1}});
    std::vector<Value> heard;
    std::vector<Value> readInCallback;
    auto token = defaults.addObserver("k", [&](const std::string& key, const Value& value) {
        heard.push_back(value);
        // Callbacks run outside the store's locks: reading and writing here must not block.
        readInCallback.push_back(defaults.value(key));
        defaults.setValue("written in callback", value);
    });
    int otherKeyCalls = 0;
    defaults.addObserver("other", [&](const std::string&, const Value&) { ++otherKeyCalls; });

    defaults.setValue("k", 1);                 // same as the registered value
    defaults.setValue("k", 2);                 // 2
    defaults.setValue("k", 2);
    defaults.registerDefaults({{"k", 3}});     // hidden by the user's value
    defaults.removeValue("k");                 // 3
    defaults.removeValue("k");
    defaults.registerDefaults({{"k", 4}});     // 4
    // A second instance on the same file stands for another process.
    Defaults otherProcess("Test", preferencesFolder());
    otherProcess.setValue("k", 5);
    defaults.reload();                         // 5
    defaults.reload();
    defaults.removeObserver(token);
    defaults.setValue("k", 6);

    std::vector<Value> expected{2, 3, 4, 5};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(readInCallback, expected);
    EXPECT_EQ(otherKeyCalls, 0);
}

TEST_F(DefaultsTest, FirstWriteMakesAPrivateFolderAndFile) {
    Defaults defaults("Test", preferencesFolder());
    EXPECT_FALSE(fs::exists(preferencesFolder())) << "reading alone must not create anything";

    ASSERT_TRUE(defaults.setValue("k", "v"));
    EXPECT_EQ(defaults.path(), preferencesFolder() / "Test.plist");
    struct stat status {};
    ASSERT_EQ(::stat(preferencesFolder().c_str(), &status), 0);
    // The folder must be private to the user, 0700, and the file 0600.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(defaults.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DefaultsTest, DomainNamesThatAreNoFileNamesAreRefused) {
    // Each names no single file inside the folder: empty, the folder itself, its parent, or a path
    // with a separator.
    for (const char* domain : {"", ".", "..", "a/b"})
        EXPECT_THROW(Defaults(domain, folder_.path()), std::invalid_argument) << domain;
}

// Sets environment variables for one test and puts the old ones back.
class EnvironmentTest : public testing::Test {
protected:
    void set(const char* name, const char* value) {
        // Only the first call per name saves the value, so TearDown restores what the test started
        // with even after several set calls.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    TemporaryFolder folder_;
    // nullopt records that the variable was unset before, so TearDown unsets it again.
    std::map<std::string, std::optional<std::string>> saved_;
};

// An absolute XDG_CONFIG_HOME is used as given; an empty, unset or relative one falls back to
// HOME/.config; with neither, the folder is TMPDIR/preferences-<uid>, and TMPDIR points at this
// test's folder.
TEST_F(EnvironmentTest, DefaultFolderFollowsTheXdgRules) {
    std::string uid = std::to_string(::getuid());
    struct Case {
        const char* configHome;
        const char* home;
        fs::path expected;
    } cases[] = {
        {"/xdg/config", "/home/u", "/xdg/config/preferences"},
        {"", "/home/u", "/home/u/.config/preferences"},
        {nullptr, "/home/u", "/home/u/.config/preferences"},
        {"relative/config", "/home/u", "/home/u/.config/preferences"},
        {nullptr, nullptr, folder_.path() / ("preferences-" + uid)},
        {"", "", folder_.path() / ("preferences-" + uid)},
    };
    set("TMPDIR", folder_.path().c_str());
    for (const Case& c : cases) {
        set("XDG_CONFIG_HOME", c.configHome);
        set("HOME", c.home);
        EXPECT_EQ(Defaults::defaultFolder(), c.expected)
            << (c.configHome ? c.configHome : "unset") << ", " << (c.home ? c.home : "unset");
    }
}

// Names differing only in case give the same object, and the domain keeps the spelling of the
// first call.
TEST_F(EnvironmentTest, SharedInstanceIsOnePerDomainIgnoringCase) {
    set("XDG_CONFIG_HOME", folder_.path().c_str());
    Defaults& shared = Defaults::shared("SharedTestDomain");
    EXPECT_EQ(&Defaults::shared("sharedtestdomain"), &shared);
    EXPECT_NE(&Defaults::shared("OtherTestDomain"), &shared);
    EXPECT_EQ(shared.domain(), "SharedTestDomain");
    EXPECT_EQ(shared.path(), folder_.path() / "preferences" / "SharedTestDomain.plist");
}

}  // namespace
}  // namespace platform
