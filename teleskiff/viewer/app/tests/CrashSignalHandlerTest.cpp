/*
 * Tests the crash signal handler end to end by running the separate crashing program under several
 * signals and crash modes, each with its own XDG_STATE_HOME. Each run must leave exactly one
 * report, named with a UTC time inside the run, and the process must die of the expected signal.
 * The report must open with a fixed six-line header (process and pid, version, date, signal, a
 * blank line, "Backtrace:") followed by at least three frames that carry addresses. Further tests
 * check that when the likely file names are taken the report gets a "_2" name without touching
 * earlier reports or following links, and that a relative folder is refused.
 */
#include "CrashSignalHandler.h"
#include "CrashTestSupport.h"
#include "QBXCrashReporter.h"
#include "ScratchFolder.h"
#include "TeleskiffBuildSettings.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <regex>
#include <sstream>

namespace teleskiff::testing {
namespace {

// One run: the mode argument for the crashing program, the signal sent once it is ready, and what
// the wait status and report must show.
struct CrashCase {
    const char* description;
    std::string mode;
    int signalToSend;  // 0: the program crashes by itself
    int expectedSignal;
    std::string expectedSignalName;
    std::string namedFrame;  // "" when no frame of ours is certain to show
};

void PrintTo(const CrashCase& crash, std::ostream* out) {
    *out << crash.description;
}

// Splits with getline, so a final newline adds no empty last line, while blank lines in the middle
// stay as empty strings.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The report's date from its name ("Teleskiff_YYYY-MM-DD-HHMMSS.crash"), as seconds since 1970.
std::optional<time_t> dateInName(const std::string& name, std::string* dateTimeText) {
    // The whole name must match, with four digits of year and two each for month, day, hour,
    // minute and second; a suffixed name yields nullopt.
    static const std::regex pattern(R"(^Teleskiff_(\d{4})-(\d\d)-(\d\d)-(\d\d)(\d\d)(\d\d)\.crash$)");
    std::smatch match;
    if (!std::regex_match(name, match, pattern)) return std::nullopt;
    // Also writes the same fields as "YYYY-MM-DD HH:MM:SS" into dateTimeText, for comparison with
    // the report's date line.
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so "2030-01" becomes tm_year 130 and
    // tm_mon 0.
    fields.tm_year = std::stoi(match[1]) - 1900;
    fields.tm_mon = std::stoi(match[2]) - 1;
    fields.tm_mday = std::stoi(match[3]);
    fields.tm_hour = std::stoi(match[4]);
    fields.tm_min = std::stoi(match[5]);
    fields.tm_sec = std::stoi(match[6]);
    *dateTimeText = match[1].str() + "-" + match[2].str() + "-" + match[3].str() + " " + match[4].str() + ":" +
                    match[5].str() + ":" + match[6].str();
    // timegm reads the fields as UTC, to match the report's "UTC" date line; mktime would apply
    // the local time zone.
    return ::timegm(&fields);
}

// Fixture giving each case a fresh scratch folder; reports are expected three levels below the
// state home.
class CrashReportWriting : public ::testing::TestWithParam<CrashCase> {
protected:
    platform::testpeers::ScratchFolder scratch;
    std::filesystem::path stateHome = scratch.path() / "state";  // not there yet: the handler makes it
    std::filesystem::path reportFolder = stateHome / "Teleskiff" / "CrashReporter";
};

TEST_P(CrashReportWriting, LeavesOneReportAndDiesOfTheSameSignal) {
    const CrashCase& crash = GetParam();
    // The time is taken before and after the run to bound the date in the report's name; casting
    // truncates both ends, so a name stamped in the same second as the start or end still passes.
    const auto started = static_cast<time_t>(secondsNow());

    const CrashRun run = runCrashingProgram(crash.mode, crash.signalToSend, stateHome, scratch.path());

    const auto ended = static_cast<time_t>(secondsNow());
    // On failure, shows the program's own output, which is appended to program.log in the scratch
    // folder.
    ASSERT_TRUE(run.becameReady) << readFile(scratch.path() / "program.log");
    ASSERT_TRUE(run.waitStatus.has_value());
    // The program must end by a signal rather than by exit, and by the expected one; an exit shows
    // its exit code instead.
    ASSERT_TRUE(WIFSIGNALED(*run.waitStatus)) << "exit status " << WEXITSTATUS(*run.waitStatus);
    EXPECT_EQ(WTERMSIG(*run.waitStatus), crash.expectedSignal);

    const std::vector<std::filesystem::path> reports = filesIn(reportFolder);
    ASSERT_EQ(reports.size(), 1u);
    std::string dateTimeText;
    const std::optional<time_t> date = dateInName(reports[0].filename().string(), &dateTimeText);
    ASSERT_TRUE(date.has_value()) << reports[0];
    EXPECT_GE(*date, started);
    EXPECT_LE(*date, ended);
    // The reporter's own lookup must pick the same file the test found.
    EXPECT_EQ(QBXCrashReporter::lastCrashReportFilename(reportFolder), reports[0]);

    const std::vector<std::string> lines = linesOf(readFile(reports[0]));
    ASSERT_GE(lines.size(), 6u);
    // Every label is padded to 12 columns, for example "Signal:" plus five spaces.
    EXPECT_EQ(lines[0], "Process:    Teleskiff [" + std::to_string(run.pid) + "]");
    EXPECT_EQ(lines[1], std::string("Version:    ") + buildsettings::shortVersionString + " (" +
                            buildsettings::bundleVersion + ")");
    EXPECT_EQ(lines[2], "Date/Time:  " + dateTimeText + " UTC");
    EXPECT_EQ(lines[3], "Signal:     " + crash.expectedSignalName + " (" + std::to_string(crash.expectedSignal) + ")");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Backtrace:");
    const std::vector<std::string> frames(lines.begin() + 6, lines.end());
    EXPECT_GE(frames.size(), 3u);
    // Every frame must carry a bracketed hexadecimal address; a name is not required.
    for (const std::string& frame : frames) EXPECT_NE(frame.find("[0x"), std::string::npos) << frame;
    // For crashes the program causes itself, some frame must show the named function as "(name+",
    // the symbol-plus-offset form.
    if (!crash.namedFrame.empty()) {
        const bool named = std::any_of(frames.begin(), frames.end(), [&](const std::string& frame) {
            return frame.find("(" + crash.namedFrame + "+") != std::string::npos;
        });
        EXPECT_TRUE(named) << readFile(reports[0]);
    }
}

// The first five cases send each signal from outside while the program waits; the last three crash
// from within.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashReportWriting,
    ::testing::Values(
        CrashCase{"KilledWithSegv", "wait-for-signal", SIGSEGV, SIGSEGV, "SIGSEGV", ""},
        CrashCase{"KilledWithBus", "wait-for-signal", SIGBUS, SIGBUS, "SIGBUS", ""},
        CrashCase{"KilledWithIll", "wait-for-signal", SIGILL, SIGILL, "SIGILL", ""},
        CrashCase{"KilledWithFpe", "wait-for-signal", SIGFPE, SIGFPE, "SIGFPE", ""},
        CrashCase{"KilledWithAbrt", "wait-for-signal", SIGABRT, SIGABRT, "SIGABRT", ""},
        CrashCase{"WritesThroughNull", "write-through-null", 0, SIGSEGV, "SIGSEGV", "crashByWritingThroughNull"},
        // Only a handler on its own stack can run when the stack is used up.
        CrashCase{"OverflowsTheStack", "overflow-stack", 0, SIGSEGV, "SIGSEGV", "overflowTheStack"},
        CrashCase{"Aborts", "abort", 0, SIGABRT, "SIGABRT", "abort"}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.description); });

TEST(CrashReportFile, NeverOverwritesAnExistingReportNorFollowsALink) {
    platform::testpeers::ScratchFolder scratch;
    const std::filesystem::path stateHome = scratch.path() / "state";
    const std::filesystem::path reportFolder = stateHome / "Teleskiff" / "CrashReporter";
    const std::filesystem::path elsewhere = scratch.path() / "elsewhere";
    writeFile(elsewhere, "not a report\n");
    // Every name the crash could take in the next two minutes is taken already: half by older
    // reports, half by links to a file outside.
    const auto now = static_cast<time_t>(secondsNow());
    std::vector<std::filesystem::path> taken;
    // Covers the second before now up to 120 seconds after, with names formed in UTC as the report
    // names are.
    for (time_t second = now - 1; second <= now + 120; ++second) {
        std::tm fields{};
        ::gmtime_r(&second, &fields);
        char name[64];
        std::strftime(name, sizeof name, "Teleskiff_%Y-%m-%d-%H%M%S.crash", &fields);
        const std::filesystem::path path = reportFolder / name;
        // Even seconds get a plain earlier report and odd seconds a symbolic link to elsewhere, so
        // both kinds of collision are met whichever second the crash lands on.
        if (second % 2 == 0) {
            writeFile(path, "earlier report\n");
        } else {
            // create_symlink does not create parent folders, so the folder is made first;
            // writeFile makes its own.
            std::filesystem::create_directories(reportFolder);
            std::filesystem::create_symlink(elsewhere, path);
        }
        taken.push_back(path);
    }

    const CrashRun run = runCrashingProgram("wait-for-signal", SIGSEGV, stateHome, scratch.path());

    ASSERT_TRUE(run.becameReady);
    ASSERT_TRUE(run.waitStatus && WIFSIGNALED(*run.waitStatus));
    // elsewhere must be unchanged, so no report was written through a link.
    EXPECT_EQ(readFile(elsewhere), "not a report\n");
    std::vector<std::filesystem::path> written;
    // filesIn keeps entries whose target is a regular file, so the links appear here too;
    // is_symlink sets them aside, and each plain earlier report must keep its text.
    for (const std::filesystem::path& report : filesIn(reportFolder)) {
        if (std::find(taken.begin(), taken.end(), report) == taken.end()) {
            written.push_back(report);
        } else if (!std::filesystem::is_symlink(report)) {
            EXPECT_EQ(readFile(report), "earlier report\n") << report;
        }
    }
    ASSERT_EQ(written.size(), 1u);
    // The single new file must end in "_2.crash".
    EXPECT_TRUE(written[0].filename().string().ends_with("_2.crash")) << written[0];
    EXPECT_NE(readFile(written[0]).find("Signal:     SIGSEGV (11)"), std::string::npos);
}

TEST(CrashReportFile, AFolderThatIsNotAbsoluteIsRefused) {
    // install must return false for a relative folder.
    EXPECT_FALSE(CrashSignalHandler::install("state/Teleskiff/CrashReporter", "Teleskiff", "1.0 (1)"));
}

}  // namespace
}  // namespace teleskiff::testing
