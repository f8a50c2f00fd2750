/*
 * Tests of the startup steps in ProcessStart and of the folder lookups it relies on. Covered are
 * ignoring SIGPIPE, seeding random(), removing the program's cache folder, and resolving the cache
 * and crash-report folders from XDG variables and HOME. Most cases are gtest tables: each case
 * lays files and links in a ScratchFolder, makes the call, then compares the log and every path
 * left with the expectation.
 */
#include "CrashTestSupport.h"
#include "LogCapture.h"
#include "ProcessStart.h"
#include "QBXCrashReporter.h"
#include "ScratchFolder.h"
#include "XdgFolders.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <set>

namespace teleskiff::testing {
namespace {

TEST(ProcessStart, AWriteToAClosedPipeFailsInsteadOfEndingTheProcess) {
    // The default action is restored first so the test proves ignoreBrokenPipe() changed it.
    // Without ignoreBrokenPipe(), the write below would end the test process.
    std::signal(SIGPIPE, SIG_DFL);

    ProcessStart::ignoreBrokenPipe();

    int ends[2];
    // With the read end closed, the write hits a pipe that has no reader.
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    // errno is cleared so the EPIPE check cannot pass on a value left by an earlier call.
    errno = 0;
    EXPECT_EQ(::write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(ends[1]);
}

// Four successive random() values serve as a fingerprint of the generator's current state.
std::array<long, 4> nextRandomNumbers() {
    std::array<long, 4> numbers{};
    for (long& number : numbers) number = ::random();
    return numbers;
}

TEST(ProcessStart, EachSeedGivesAnotherRandomSequence) {
    ::srandom(1);  // what random() gives when nobody seeds it
    // This is the baseline sequence for seed 1.
    const std::array<long, 4> unseeded = nextRandomNumbers();

    ProcessStart::seedRandomGenerator();
    const std::array<long, 4> first = nextRandomNumbers();
    ProcessStart::seedRandomGenerator();
    const std::array<long, 4> second = nextRandomNumbers();

    EXPECT_NE(first, unseeded);
    EXPECT_NE(second, unseeded);
    // Comparing the two seeded runs shows that each call seeds differently, not just differently
    // from the default.
    EXPECT_NE(first, second);
}

// What lies in the cache folder before the start, and what must be left afterwards.
struct CacheCase {
    const char* description;
    std::vector<std::string> files;                        // relative to the cache folder
    std::vector<std::pair<std::string, std::string>> links;  // link (relative), target (relative to the scratch folder)
    std::vector<std::string> expectedLeft;                 // relative to the scratch folder
    // Says whether exactly one "Removing ..." log line is expected.
    bool removes;
};

void PrintTo(const CacheCase& cache, std::ostream* out) {
    *out << cache.description;
}

class CacheRemoval : public ::testing::TestWithParam<CacheCase> {
protected:
    platform::testpeers::ScratchFolder scratch;
    // This is declared after scratch so that scratch.path() already exists when it is initialised.
    std::filesystem::path caches = scratch.path() / "cache";

    // Everything under the scratch folder, links as links, relative to it.
    std::set<std::string> everything() const {
        std::set<std::string> found;
        // The iterator does not follow directory links, so a link into "outside" is listed once as
        // the link itself. Its targets appear only under "outside".
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch.path())) {
            found.insert(std::filesystem::relative(entry.path(), scratch.path()).string());
        }
        return found;
    }
};

TEST_P(CacheRemoval, RemovesOnlyTheProgramsFolderAndNothingALinkPointsTo) {
    const CacheCase& cache = GetParam();
    std::filesystem::create_directories(caches);
    // This file is the target that links point to, and it must survive every case.
    writeFile(scratch.path() / "outside" / "keep", "kept\n");
    for (const std::string& file : cache.files) writeFile(caches / file, "cached\n");
    for (const auto& [link, target] : cache.links) {
        // Creates the parent folder for links placed inside the program's folder, such as
        // "ALinkInside".
        std::filesystem::create_directories((caches / link).parent_path());
        std::filesystem::create_symlink(scratch.path() / target, caches / link);
    }
    // The capture starts just before the call, so only removeCacheFolder's own lines are counted.
    platform::LogCapture log;

    ProcessStart::removeCacheFolder(caches);

    const std::string removing = "Removing " + (caches / "Teleskiff").string();
    EXPECT_EQ(log.contains(removing), cache.removes);
    EXPECT_EQ(log.lines().size(), cache.removes ? 1u : 0u);
    // These three paths always remain. For example, "FolderWithContents" expects exactly them, so
    // anything under the program's folder must be gone.
    std::set<std::string> expected{"cache", "outside", "outside/keep"};
    expected.insert(cache.expectedLeft.begin(), cache.expectedLeft.end());
    EXPECT_EQ(everything(), expected);
}

// "TheFolderIsALink" and "ALinkInside" remove the links but leave outside/keep. A dangling link or
// a plain file of that name is removed and logged too.
INSTANTIATE_TEST_SUITE_P(
    Table, CacheRemoval,
    ::testing::Values(
        CacheCase{"FolderWithContents", {"Teleskiff/x", "Teleskiff/deeper/y"}, {}, {}, true},
        CacheCase{"NothingThere", {}, {}, {}, false},
        // The folder is named by the program, never by the name it was started with.
        CacheCase{"OtherFoldersStay",
                  {"teleskiff/x", "teleskiff_viewer_startup_tests/x", "Cinebrook/x", "Teleskiffs/x"},
                  {},
                  {"cache/teleskiff", "cache/teleskiff/x", "cache/teleskiff_viewer_startup_tests",
                   "cache/teleskiff_viewer_startup_tests/x", "cache/Cinebrook", "cache/Cinebrook/x", "cache/Teleskiffs",
                   "cache/Teleskiffs/x"},
                  false},
        CacheCase{"TheFolderIsALink", {}, {{"Teleskiff", "outside"}}, {}, true},
        CacheCase{"ALinkInside", {"Teleskiff/x"}, {{"Teleskiff/elsewhere", "outside"}}, {}, true},
        CacheCase{"ADanglingLink", {}, {{"Teleskiff", "gone"}}, {}, true},
        CacheCase{"AFile", {"Teleskiff"}, {}, {}, true}),
    [](const auto& info) { return std::string(info.param.description); });

TEST(ProcessStart, RemovesTheCacheOfXdgCacheHome) {
    platform::testpeers::ScratchFolder scratch;
    writeFile(scratch.path() / "cache" / "Teleskiff" / "x", "cached\n");
    writeFile(scratch.path() / "home" / ".cache" / "Teleskiff" / "x", "cached\n");
    const ScopedEnvironment home("HOME", (scratch.path() / "home").string());
    const ScopedEnvironment cacheHome("XDG_CACHE_HOME", (scratch.path() / "cache").string());

    ProcessStart::removeCacheFolder();

    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "cache" / "Teleskiff"));
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "home" / ".cache" / "Teleskiff" / "x"));
}

struct FolderCase {
    const char* description;
    // std::nullopt here stands for the variable being unset, as in the "Unset" case.
    std::optional<std::string> cacheHome;
    std::optional<std::string> stateHome;
    std::optional<std::string> home;
    std::string expectedCache;
    std::string expectedCrashReports;
};

void PrintTo(const FolderCase& folders, std::ostream* out) {
    *out << folders.description;
}

class UserFolders : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UserFolders, FollowTheXdgVariablesWhenAbsolute) {
    const FolderCase& folders = GetParam();
    const ScopedEnvironment home("HOME", folders.home);
    const ScopedEnvironment cacheHome("XDG_CACHE_HOME", folders.cacheHome);
    const ScopedEnvironment stateHome("XDG_STATE_HOME", folders.stateHome);

    EXPECT_EQ(XdgFolders::cacheHome(), folders.expectedCache);
    EXPECT_EQ(QBXCrashReporter::crashReportFolder(), folders.expectedCrashReports);
}

// Empty and relative XDG values are treated like unset ones, falling back to /h/.cache and
// /h/.local/state. Absolute values are used as given.
INSTANTIATE_TEST_SUITE_P(
    Table, UserFolders,
    ::testing::Values(
        FolderCase{"Set", "/c", "/s", "/h", "/c", "/s/Teleskiff/CrashReporter"},
        FolderCase{"Unset", std::nullopt, std::nullopt, "/h", "/h/.cache", "/h/.local/state/Teleskiff/CrashReporter"},
        FolderCase{"Empty", "", "", "/h", "/h/.cache", "/h/.local/state/Teleskiff/CrashReporter"},
        FolderCase{"Relative", "c", "s", "/h", "/h/.cache", "/h/.local/state/Teleskiff/CrashReporter"}),
    [](const auto& info) { return std::string(info.param.description); });

}  // namespace
}  // namespace teleskiff::testing
