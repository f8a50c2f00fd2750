/*
 * Checks how Defaults shares one property-list file with other writers: forked child processes, a
 * second instance on the same file, a file whose name differs only in letter case, malformed files
 * and a folder that cannot be made. Each test works in a "preferences" folder that SetUp makes
 * inside a fresh TemporaryFolder. Helper processes driven over two pipes write keys strictly in
 * turn, so the test, not the scheduler, sets the order of writes between processes.
 */
#include "Defaults.h"
#include "LogCapture.h"
#include "PropertyListFile.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using plist::Array;
using plist::Dictionary;
using plist::Value;

// Copies the whole file through its stream buffer in binary mode, so comparisons see the exact
// bytes on disk.
std::string contentsOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The stream is a temporary, so it is flushed and closed at the end of this statement, before any
// later line reads the file.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class DefaultsFileTest : public testing::Test {
protected:
    void SetUp() override { fs::create_directory(folder()); }
    fs::path folder() const { return temporary_.path() / "preferences"; }

    TemporaryFolder temporary_;
};

// The child must see the parent's first write and then add two writes of its own; the parent's
// reload must take both in and tell the fromChild observer exactly once.
TEST_F(DefaultsFileTest, AnotherProcessesWritesAreReadAndReloaded) {
    Defaults parent("Shared", folder());
    ASSERT_TRUE(parent.setValue("fromParent", 1));
    std::vector<Value> heard;
    parent.addObserver("fromChild", [&](const std::string&, const Value& value) {
        heard.push_back(value);
    });

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Defaults own("Shared", folder());
        // The && chain stops at the first failed step, so exit status 0 means all three succeeded;
        // _exit leaves without running the test framework's exit handlers in the child.
        bool written = own.value("fromParent") == Value(1) &&
                       own.setValue("fromChild", Array{"hello", 2.5}) &&
                       own.setValue("fromParent", 7);
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Dictionary expected{{"fromParent", 7}, {"fromChild", Array{"hello", 2.5}}};
    EXPECT_EQ(Defaults("Shared", folder()).userValues(), expected);
    EXPECT_TRUE(parent.reload());
    EXPECT_EQ(parent.userValues(), expected);
    EXPECT_EQ(heard, std::vector<Value>{Value(Array{"hello", 2.5})});
}

// A process that writes one key of its own per command byte read from `commands` and answers
// each with a byte on `answers` ('1' written, '0' not); a 'q' ends it.
[[noreturn]] void runKeyWriter(const fs::path& folder, const std::string& prefix, int commands, int answers) {
    Defaults own("Shared", folder);
    char command = 0;
    // The loop ends on 'q', on end of input once the parent closes its end, or on a read error;
    // index names the keys prefix0, prefix1 and so on.
    for (int index = 0; ::read(commands, &command, 1) == 1 && command != 'q'; ++index) {
        const char answer = own.setValue(prefix + std::to_string(index), index) ? '1' : '0';
        if (::write(answers, &answer, 1) != 1) break;
    }
    ::_exit(0);
}

// The child's pid and the parent's ends of the two pipes; pid stays -1 when a pipe cannot be made
// or fork fails.
struct KeyWriter {
    pid_t pid = -1;
    int commands = -1;
    int answers = -1;
};

// commands carries bytes from parent to child and answers the other way; each side closes the ends
// it does not use, so closing one end shows as end of input on the other.
KeyWriter startKeyWriter(const fs::path& folder, const std::string& prefix) {
    int commands[2], answers[2];
    if (::pipe(commands) != 0 || ::pipe(answers) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(commands[1]);
        ::close(answers[0]);
        runKeyWriter(folder, prefix, commands[0], answers[1]);
    }
    ::close(commands[0]);
    ::close(answers[1]);
    return {pid, commands[1], answers[0]};
}

// Asks the writer for its next key and waits for its answer.
bool writeNextKey(const KeyWriter& writer) {
    // The blocking read makes each request wait for its answer, so the parent never starts another
    // process's write before this one has finished.
    char answer = 0;
    return ::write(writer.commands, "w", 1) == 1 && ::read(writer.answers, &answer, 1) == 1 && answer == '1';
}

int stopKeyWriter(const KeyWriter& writer) {
    [[maybe_unused]] auto sent = ::write(writer.commands, "q", 1);
    ::close(writer.commands);
    ::close(writer.answers);
    int status = -1;
    ::waitpid(writer.pid, &status, 0);
    return status;
}

// Both sets of ten keys survive only if each write takes in the other process's keys first; for
// example second0, written after first0, must leave first0 in the file.
TEST_F(DefaultsFileTest, TwoProcessesWritingTheirOwnKeysInTurnKeepBothSets) {
    const KeyWriter first = startKeyWriter(folder(), "first");
    const KeyWriter second = startKeyWriter(folder(), "second");
    ASSERT_GT(first.pid, 0);
    ASSERT_GT(second.pid, 0);

    for (int round = 0; round < 10; ++round) {
        EXPECT_TRUE(writeNextKey(first)) << "round " << round;
        EXPECT_TRUE(writeNextKey(second)) << "round " << round;
    }
    EXPECT_EQ(stopKeyWriter(first), 0);
    EXPECT_EQ(stopKeyWriter(second), 0);

    Dictionary expected;
    for (int index = 0; index < 10; ++index) {
        expected.emplace("first" + std::to_string(index), index);
        expected.emplace("second" + std::to_string(index), index);
    }
    EXPECT_EQ(Defaults("Shared", folder()).userValues(), expected);
}

// Two instances on one file stand for two processes: what the other one wrote is taken in
// before each write, and only the writer's own change goes on top.
struct OtherWriterCase {
    const char* name;
    std::function<void(Defaults& other)> otherWrites;
    Dictionary expected;  // the file after this instance then writes "mine" = 1
};

void PrintTo(const OtherWriterCase& c, std::ostream* out) { *out << c.name; }

class DefaultsOtherWriterTest : public DefaultsFileTest, public testing::WithParamInterface<OtherWriterCase> {};

// The observer on "shared" must hear the other writer's value exactly once, and nothing when it is
// unchanged; in FileDeleted no "shared" remains, so the one value heard is null.
TEST_P(DefaultsOtherWriterTest, SurvivesThisInstancesNextWrite) {
    Defaults mine("Shared", folder());
    ASSERT_TRUE(mine.setValue("shared", "as this instance left it"));
    ASSERT_TRUE(mine.setValue("doomed", 1));
    Defaults other("Shared", folder());
    std::vector<Value> heard;
    mine.addObserver("shared", [&](const std::string&, const Value& value) { heard.push_back(value); });
    GetParam().otherWrites(other);

    ASSERT_TRUE(mine.setValue("mine", 1));

    EXPECT_EQ(Defaults("Shared", folder()).userValues(), GetParam().expected);
    EXPECT_EQ(mine.userValues(), GetParam().expected);
    const Value shared = GetParam().expected.count("shared") ? GetParam().expected.at("shared") : Value();
    EXPECT_EQ(heard, shared == Value("as this instance left it") ? std::vector<Value>{} : std::vector<Value>{shared});
}

// Deleting the file counts as a change by the other writer: both keys this instance wrote earlier
// are gone and only "mine" remains.
INSTANTIATE_TEST_SUITE_P(
    Changes, DefaultsOtherWriterTest,
    testing::Values(
        OtherWriterCase{"NewKey",
                        [](Defaults& other) { other.setValue("theirs", "added elsewhere"); },
                        {{"shared", "as this instance left it"}, {"doomed", 1}, {"theirs", "added elsewhere"}, {"mine", 1}}},
        OtherWriterCase{"ChangedKeyOfThisInstance",
                        [](Defaults& other) { other.setValue("shared", "changed elsewhere, and longer"); },
                        {{"shared", "changed elsewhere, and longer"}, {"doomed", 1}, {"mine", 1}}},
        OtherWriterCase{"RemovedKey", [](Defaults& other) { other.removeValue("doomed"); },
                        {{"shared", "as this instance left it"}, {"mine", 1}}},
        OtherWriterCase{"FileDeleted", [](Defaults& other) { fs::remove(other.path()); }, {{"mine", 1}}},
        OtherWriterCase{"NothingElsewhere", [](Defaults&) {},
                        {{"shared", "as this instance left it"}, {"doomed", 1}, {"mine", 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The domain "teleskiff" must find TeleSKIFF.PList, write back into it, and leave one entry in the
// folder, so no file in the domain's own spelling is made.
TEST_F(DefaultsFileTest, DomainFileMatchesIgnoringCase) {
    std::string error;
    fs::path existing = folder() / "TeleSKIFF.PList";
    ASSERT_TRUE(plist::PropertyListFile::writeAtomically(Dictionary{{"k", "stored"}}, existing,
                                                         error));

    Defaults defaults("teleskiff", folder());
    EXPECT_EQ(defaults.path(), existing);
    EXPECT_EQ(defaults.value("k"), Value("stored"));
    ASSERT_TRUE(defaults.setValue("k", "changed"));
    EXPECT_EQ(plist::PropertyListFile::read(existing, error), Value(Dictionary{{"k", "changed"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

struct MalformedCase {
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

class DefaultsMalformedFileTest : public DefaultsFileTest,
                                  public testing::WithParamInterface<MalformedCase> {};

// Loading leaves a bad file untouched; the first write moves it to path + ".malformed", and a
// later bad file goes to ".malformed.1" so the first kept file survives.
TEST_P(DefaultsMalformedFileTest, IsReportedAndKeptAsideOnFirstWrite) {
    fs::path path = folder() / "Test.plist";
    writeText(path, GetParam().text);
    LogCapture log;

    Defaults defaults("Test", folder());
    EXPECT_EQ(defaults.loadError(), GetParam().error);
    EXPECT_TRUE(log.contains("Could not read preferences file " + path.string() + ": " +
                             GetParam().error));
    EXPECT_TRUE(defaults.userValues().empty());
    defaults.registerDefaults({{"k", 1}});
    EXPECT_EQ(contentsOf(path), GetParam().text) << "reading must leave the file alone";

    ASSERT_TRUE(defaults.setValue("k", 2));
    fs::path aside = path.string() + ".malformed";
    EXPECT_TRUE(log.contains("Moved malformed preferences file " + path.string() +
                             " aside to " + aside.string()));
    EXPECT_EQ(contentsOf(aside), GetParam().text);
    // A fresh instance sees only k = 2, so nothing from the bad file is carried into the new one.
    EXPECT_EQ(Defaults("Test", folder()).userValues(), (Dictionary{{"k", 2}}));

    // A second bad file, found on reload, must not replace the first one kept aside.
    writeText(path, "second bad file");
    EXPECT_FALSE(defaults.reload());
    EXPECT_FALSE(defaults.loadError().empty());
    ASSERT_TRUE(defaults.setValue("k", 3));
    EXPECT_EQ(contentsOf(aside), GetParam().text);
    EXPECT_EQ(contentsOf(aside.string() + ".1"), "second bad file");
}

// ArrayRoot is well-formed XML; a root that is not a dictionary counts as malformed all the same.
INSTANTIATE_TEST_SUITE_P(
    Files, DefaultsMalformedFileTest,
    testing::Values(
        MalformedCase{"Truncated", "<plist version=\"1.0\">\n<dict>\n<key>k</key>",
                      "line 3: unexpected end of document: <dict> opened on line 2 is not closed"},
        MalformedCase{"ArrayRoot", "<plist version=\"1.0\"><array/></plist>",
                      "the root value is of type array, not a dictionary"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST_F(DefaultsFileTest, FailedWriteIsLoggedAndTheValueKeptInMemory) {
    // A plain file stands where a folder would have to be made, so no write under it can succeed.
    fs::path blocker = folder() / "not a folder";
    writeText(blocker, "");
    Defaults defaults("Test", blocker / "preferences");
    LogCapture log;

    EXPECT_FALSE(defaults.setValue("k", 1));
    EXPECT_EQ(defaults.value("k"), Value(1));
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.containsText("Could not "));
}

}  // namespace
}  // namespace platform
