/*
 * Tests the built defaults command end to end: each test runs it as a child process through a
 * shell, keeping printed output and the error stream apart, then checks the exit status, both
 * streams and what the store holds afterwards. The fixture points HOME and XDG_CONFIG_HOME into a
 * scratch folder that the child inherits. The store and stored helpers reach the preferences
 * folder directly through Defaults, so tests set up state and check results without going through
 * the command.
 */
#include "Defaults.h"

#include "CommandResult.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Where the build put the defaults command (defined in a source the build makes).
extern const char* const defaultsToolPath;

namespace platform {
namespace {

namespace fs = std::filesystem;
using plist::Value;

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives empty text, because its stream buffer yields no characters.
std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the built command as another program would, with HOME and XDG_CONFIG_HOME pointing
// into the test's own folder; its error stream is kept apart from what it prints.
class DefaultsToolTest : public testing::Test {
protected:
    // setenv changes the variables for the whole test process, and each command started by run
    // inherits them.
    void SetUp() override {
        ::setenv("HOME", scratch_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch_.path() / "config").c_str(), 1);
    }

    // Defaults keeps one .plist file per domain here, as the listing in the case test shows.
    fs::path preferencesFolder() const { return scratch_.path() / "config" / "preferences"; }

    ToolRun run(const std::vector<std::string>& arguments) const {
        const fs::path errFile = scratch_.path() / "stderr.txt";
        // sh receives the error file as $1 and the command with its arguments after it; the script
        // shifts the file name off and execs the rest with stderr redirected to it, so printed
        // output and messages are captured separately.
        std::vector<std::string> command = {"/bin/sh", "-c", "e=$1; shift; exec \"$@\" 2>\"$e\"", "sh",
                                            errFile.string(), defaultsToolPath};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const testpeers::CommandResult result = testpeers::runCommand(command);
        // The redirect truncates the error file on every run, so it holds only this run's
        // messages.
        return {result.exitStatus, result.output, contentsOf(errFile)};
    }

    // Reads straight from the store, not through the command; an absent key gives a null Value,
    // which the delete tests rely on.
    Value stored(const std::string& domain, const std::string& key) const {
        return Defaults(domain, preferencesFolder()).userValue(key);
    }

    // A failed ASSERT inside a void helper returns only from the helper, so the calling test goes
    // on after gtest records the failure.
    void store(const std::string& domain, const std::string& key, Value value) const {
        ASSERT_TRUE(Defaults(domain, preferencesFolder()).setValue(key, std::move(value)));
    }

    testpeers::ScratchFolder scratch_;
};

TEST_F(DefaultsToolTest, ReadPrintsTheStoredValue) {
    struct Case {
        Value value;
        std::vector<std::string> flag;
        std::string printed;
    };
    // Each case is a stored value, an optional flag and the expected output: with -bool the
    // strings YES and no and the integer 0 print as 1, 0 and 0, and without a flag numbers print
    // in decimal.
    const std::vector<Case> cases = {
        {true, {"-bool"}, "1\n"},
        {false, {"-bool"}, "0\n"},
        {"YES", {"-bool"}, "1\n"},
        {"no", {"-bool"}, "0\n"},
        {0, {"-bool"}, "0\n"},
        {true, {}, "1\n"},
        {42, {}, "42\n"},
        {2.5, {}, "2.5\n"},
        {"Hi there", {}, "Hi there\n"},
    };
    // Every case overwrites the same key, so no case sees a value left by another.
    for (const Case& c : cases) {
        store("com.example.Reader", "Key", c.value);
        std::vector<std::string> arguments = {"read", "com.example.Reader", "Key"};
        arguments.insert(arguments.end(), c.flag.begin(), c.flag.end());
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << c.printed;
        EXPECT_EQ(result.out, c.printed);
        EXPECT_EQ(result.err, "");
    }
}

// One domain exists without the key and the other does not exist at all; both must fail, print
// nothing and name the key.
TEST_F(DefaultsToolTest, ReadingAnAbsentKeyOrDomainFailsWithAMessageOnly) {
    store("com.example.Reader", "Other", true);
    for (const std::string domain : {"com.example.Reader", "com.example.Nowhere"}) {
        const ToolRun result = run({"read", domain, "Missing", "-bool"});
        EXPECT_EQ(result.status, 1) << domain;
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("Missing"), std::string::npos) << result.err;
    }
}

TEST_F(DefaultsToolTest, WriteStoresTheTypedValue) {
    struct Case {
        std::vector<std::string> value;
        Value stored;
    };
    // -bool, -boolean, -int, -integer and -float are accepted spellings; -string keeps YES as
    // text, and a value with no type flag is stored as a string.
    const std::vector<Case> cases = {
        {{"-bool", "YES"}, true},      {{"-bool", "NO"}, false},   {{"-boolean", "true"}, true},
        {{"-int", "-42"}, -42},        {{"-integer", "7"}, 7},     {{"-float", "2.5"}, 2.5},
        {{"-string", "YES"}, "YES"},   {{"plain text"}, "plain text"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"write", "com.example.Writer", "Key"};
        arguments.insert(arguments.end(), c.value.begin(), c.value.end());
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 0) << c.value.back() << result.err;
        EXPECT_EQ(stored("com.example.Writer", "Key"), c.stored) << c.value.back();
    }
}

// A bad boolean, trailing characters, an empty float and the unknown type -date must each fail,
// and the stored true must survive every attempt.
TEST_F(DefaultsToolTest, AValueThatDoesNotParseIsRefusedAndNothingChanges) {
    store("com.example.Writer", "Key", true);
    const std::vector<std::vector<std::string>> values = {
        {"-bool", "maybe"}, {"-int", "12abc"}, {"-float", ""}, {"-date", "2009-01-01"}};
    for (const auto& value : values) {
        std::vector<std::string> arguments = {"write", "com.example.Writer", "Key"};
        arguments.insert(arguments.end(), value.begin(), value.end());
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << value[0];
        EXPECT_FALSE(result.err.empty());
        EXPECT_EQ(stored("com.example.Writer", "Key"), Value(true));
    }
}

// A plain file where the preferences folder belongs makes the store unwritable; the message must
// name the domain.
TEST_F(DefaultsToolTest, WriteFailsWhenThePreferencesFolderCannotBeMade) {
    fs::create_directories(preferencesFolder().parent_path());
    std::ofstream(preferencesFolder()) << "a file where the folder belongs";
    const ToolRun result = run({"write", "com.example.Writer", "Key", "-bool", "YES"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("could not write the domain com.example.Writer"), std::string::npos) << result.err;
}

// Deleting one key keeps its sibling, and a second delete of the same key fails with a message
// naming it.
TEST_F(DefaultsToolTest, DeleteRemovesOneKeyAndKeepsTheOthers) {
    store("com.example.Deleter", "Gone", "x");
    store("com.example.Deleter", "Kept", "y");
    EXPECT_EQ(run({"delete", "com.example.Deleter", "Gone"}).status, 0);
    EXPECT_TRUE(stored("com.example.Deleter", "Gone").isNull());
    EXPECT_EQ(stored("com.example.Deleter", "Kept"), Value("y"));

    const ToolRun again = run({"delete", "com.example.Deleter", "Gone"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("Gone"), std::string::npos) << again.err;
}

// The domain is written under one case and read and deleted under two others; the listing
// afterwards shows that only the original file name exists.
TEST_F(DefaultsToolTest, DomainNamesMatchTheStoredFileInAnyCase) {
    ASSERT_EQ(run({"write", "com.example.Mixed", "RecentSearchStrings", "one"}).status, 0);
    EXPECT_EQ(run({"read", "COM.EXAMPLE.MIXED", "RecentSearchStrings"}).out, "one\n");
    EXPECT_EQ(run({"delete", "com.example.mixed", "RecentSearchStrings"}).status, 0);

    EXPECT_TRUE(stored("com.example.Mixed", "RecentSearchStrings").isNull());
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(preferencesFolder()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"com.example.Mixed.plist"});
}

// Deleting by a lower-case name removes the mixed-case file, so deleting again finds no domain and
// fails.
TEST_F(DefaultsToolTest, DeletingADomainRemovesItsFile) {
    store("com.example.Whole", "Key", 1);
    EXPECT_EQ(run({"delete", "com.example.whole"}).status, 0);
    EXPECT_FALSE(fs::exists(preferencesFolder() / "com.example.Whole.plist"));
    EXPECT_EQ(run({"delete", "com.example.Whole"}).status, 1);
}

// Covers no arguments, an unknown verb, a missing key, -int on read, a write without a value, a
// delete without a domain, and a domain containing a path.
TEST_F(DefaultsToolTest, MisusedCommandLinesFailWithUsage) {
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"list"}, {"read", "com.example.Domain"}, {"read", "com.example.Domain", "Key", "-int"},
        {"write", "com.example.Domain", "Key"}, {"delete"}, {"read", "../escape", "Key"}};
    for (const auto& arguments : commandLines) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(result.err.empty());
    }
    EXPECT_FALSE(fs::exists(scratch_.path() / "escape.plist"));
}

}  // namespace
}  // namespace platform
