#include "CommandResult.h"
#include "Defaults.h"
#include "DefaultsFileWatcher.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Where the build put the `defaults` command (defined in a source the build makes).
extern const char* const defaultsToolPath;

namespace platform {
namespace {

namespace fs = std::filesystem;
using plist::Value;

constexpr const char* kDomain = "Watched";
constexpr const char* kKey = "optPlayRepeat";

// What the observers of one key heard, in order, from whichever thread told them.
class HeardValues {
public:
    HeardValues(Defaults& defaults, const std::string& key) : defaults_(defaults) {
        token_ = defaults.addObserver(key, [this](const std::string&, const Value& value) {
            const std::lock_guard lock(mutex_);
            values_.push_back(value);
            changed_.notify_all();
        });
    }
    ~HeardValues() { defaults_.removeObserver(token_); }
    HeardValues(const HeardValues&) = delete;
    HeardValues& operator=(const HeardValues&) = delete;

    // Waits, with a generous deadline, until the observers have heard this many changes.
    std::vector<Value> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(15), [&] { return values_.size() >= count; });
        return values_;
    }

private:
    Defaults& defaults_;
    Defaults::ObserverToken token_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Value> values_;
};

// The `defaults` command run as another process on the preferences under configHome.
void runDefaults(const fs::path& configHome, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"env", "XDG_CONFIG_HOME=" + configHome.string(), defaultsToolPath});
    const auto result = testpeers::runCommand(arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.output;
}

struct OutsideCase {
    const char* name;
    std::vector<std::string> command;  // the arguments of `defaults`
    Value heard;
};

void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }

class OutsideChange : public ::testing::TestWithParam<OutsideCase> {};

// The program's own value of the key is 2 and its registered default 0; another process then
// writes or removes it while the program runs.
TEST_P(OutsideChange, ReachesTheObserversOfTheKeyWithoutAWriteOfTheirOwn) {
    const OutsideCase& c = GetParam();
    TemporaryFolder home;
    Defaults defaults(kDomain, home.path() / "preferences");
    defaults.registerDefaults({{kKey, Value(0)}});
    ASSERT_TRUE(defaults.setValue(kKey, Value(2)));
    const DefaultsFileWatcher watcher(defaults);
    HeardValues heard(defaults, kKey);

    runDefaults(home.path(), c.command);

    EXPECT_EQ(heard.waitFor(1), std::vector<Value>{c.heard});
    EXPECT_EQ(defaults.value(kKey), c.heard);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OutsideChange,
    ::testing::Values(OutsideCase{"Write", {"write", kDomain, kKey, "-int", "1"}, Value(1)},
                      OutsideCase{"DeleteTheKey", {"delete", kDomain, kKey}, Value(0)},
                      OutsideCase{"DeleteTheDomain", {"delete", kDomain}, Value(0)}),
    [](const ::testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

// Events come in order: once another process's later write has been heard, the watcher has
// passed over the program's own write.
TEST(DefaultsFileWatcher, TheProgramsOwnWritesAreHeardOnce) {
    TemporaryFolder home;
    fs::create_directory(home.path() / "preferences");
    Defaults defaults(kDomain, home.path() / "preferences");
    const DefaultsFileWatcher watcher(defaults);
    HeardValues own(defaults, kKey);
    HeardValues outside(defaults, "other");

    ASSERT_TRUE(defaults.setValue(kKey, Value(2)));
    runDefaults(home.path(), {"write", kDomain, "other", "-string", "later"});

    EXPECT_EQ(outside.waitFor(1), std::vector<Value>{Value("later")});
    EXPECT_EQ(own.waitFor(1), std::vector<Value>{Value(2)});
    EXPECT_EQ(defaults.value(kKey), Value(2)) << "the program's value stays";
}

// A fresh user: no preferences folder until the first write, by whichever process.
TEST(DefaultsFileWatcher, FollowsAFolderMadeAfterItStarted) {
    TemporaryFolder home;
    Defaults defaults(kDomain, home.path() / "preferences");
    ASSERT_FALSE(fs::exists(home.path() / "preferences"));
    const DefaultsFileWatcher watcher(defaults);
    HeardValues heard(defaults, kKey);

    runDefaults(home.path(), {"write", kDomain, kKey, "-int", "1"});
    EXPECT_EQ(heard.waitFor(1), std::vector<Value>{Value(1)});
    runDefaults(home.path(), {"write", kDomain, kKey, "-int", "2"});
    EXPECT_EQ(heard.waitFor(2), (std::vector<Value>{Value(1), Value(2)})) << "and the folder is watched from then on";
}

// A program whose observers live on one thread has the changes taken in on that thread.
TEST(DefaultsFileWatcher, HandsTheTakingInToTheThreadTheProgramNames) {
    TemporaryFolder home;
    fs::create_directory(home.path() / "preferences");
    Defaults defaults(kDomain, home.path() / "preferences");
    std::mutex mutex;
    std::condition_variable handed;
    std::deque<std::function<void()>> tasks;
    const DefaultsFileWatcher watcher(defaults, [&](std::function<void()> takeIn) {
        const std::lock_guard lock(mutex);
        tasks.push_back(std::move(takeIn));
        handed.notify_all();
    });
    std::thread::id heardOn;
    const auto token = defaults.addObserver(kKey, [&](const std::string&, const Value&) { heardOn = std::this_thread::get_id(); });

    runDefaults(home.path(), {"write", kDomain, kKey, "-int", "1"});
    std::function<void()> task;
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(handed.wait_for(lock, std::chrono::seconds(15), [&] { return !tasks.empty(); }));
        EXPECT_EQ(defaults.value(kKey), Value()) << "nothing taken in on the watcher's thread";
        task = std::move(tasks.front());
        tasks.pop_front();
    }
    task();
    EXPECT_EQ(defaults.value(kKey), Value(1));
    EXPECT_EQ(heardOn, std::this_thread::get_id());
    defaults.removeObserver(token);
}

// What the watcher has the domain do, step by step.
TEST(DefaultsOutsideChanges, AreTakenInOnceAndTheProgramsOwnValuesStayOnTopOfThem) {
    TemporaryFolder home;
    Defaults defaults(kDomain, home.path() / "preferences");
    ASSERT_TRUE(defaults.setValue(kKey, Value(2)));
    HeardValues heard(defaults, "other");
    EXPECT_FALSE(defaults.readOutsideChanges()) << "the file is as the program wrote it";

    runDefaults(home.path(), {"write", kDomain, "other", "-int", "7"});
    EXPECT_TRUE(defaults.readOutsideChanges());
    EXPECT_FALSE(defaults.readOutsideChanges()) << "taken in once";
    EXPECT_EQ(heard.waitFor(1), std::vector<Value>{Value(7)});
    EXPECT_EQ(defaults.value(kKey), Value(2));
    EXPECT_EQ(defaults.value("other"), Value(7));
}

// Unreadable text put in the file's place by another program changes nothing the program
// holds, and the program's next write keeps that file aside rather than overwriting it.
TEST(DefaultsOutsideChanges, AnUnreadableFileLeavesTheValuesAndIsKeptAsideByTheNextWrite) {
    TemporaryFolder home;
    Defaults defaults(kDomain, home.path() / "preferences");
    ASSERT_TRUE(defaults.setValue(kKey, Value(2)));
    HeardValues heard(defaults, kKey);
    const fs::path file = defaults.path();
    std::ofstream(file.string() + ".new") << "not a property list";
    fs::rename(file.string() + ".new", file);

    EXPECT_FALSE(defaults.readOutsideChanges());
    EXPECT_EQ(defaults.value(kKey), Value(2));
    ASSERT_TRUE(defaults.setValue("other", Value(1)));
    std::ifstream kept(file.string() + ".malformed");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not a property list");
    Defaults reread(kDomain, home.path() / "preferences");
    EXPECT_EQ(reread.value(kKey), Value(2));
    EXPECT_EQ(reread.value("other"), Value(1));
    EXPECT_EQ(heard.waitFor(0), std::vector<Value>{});
}

}  // namespace
}  // namespace platform
