/*
 * Tests of QBXCrashReporter::testForCrash. The fixture provides a scratch report folder,
 * preferences stored in a folder that restart() reloads to mimic a new program start, and a
 * scripted alert presenter. Each test lays reports with set modification dates, runs check(), then
 * inspects the log, the alerts shown, and the stored build version and last-check date. Cases
 * cover missing mail keys, the version gate, choosing the newest report among look-alikes, and not
 * offering the same crash twice.
 */
#include "CrashTestSupport.h"
#include "Defaults.h"
#include "LogCapture.h"
#include "QBXCrashReporter.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"

#include <gtest/gtest.h>

#include <memory>

namespace teleskiff::testing {
namespace {

using platform::plist::Date;
using platform::plist::Value;

// A fixed reference time in seconds since 1970. Report and last-check dates are set relative to
// it, and only tests that need the current time use secondsNow().
constexpr double baseDate = 1'700'000'000;

// A crash-report folder and the preferences of one program start.
class CrashReporterCheck : public ::testing::Test {
protected:
    platform::testpeers::ScratchFolder scratch;
    std::filesystem::path reportFolder = scratch.path() / "CrashReporter";
    std::filesystem::path preferencesFolder = scratch.path() / "preferences";
    std::unique_ptr<platform::Defaults> preferences = std::make_unique<platform::Defaults>("Teleskiff", preferencesFolder);
    // The build value compared with the stored one is "7", as the version-gate expectation shows.
    QBXCrashReporter::Information information{"crashes@example.org", "Crash", "7", "2.5"};
    ScriptedAlertPresenter alerts;

    // Runs one startup check against the current folder and preferences.
    void check() { QBXCrashReporter::testForCrash(alerts, {information, reportFolder, *preferences}); }

    // The program starts again: the preferences are what its file holds.
    void restart() { preferences = std::make_unique<platform::Defaults>("Teleskiff", preferencesFolder); }

    // Storing this build's version lets the version gate pass. With no date, no last-check date is
    // stored at all, as in the "NoStoredDate" case.
    void thisBuildLastCheckedAt(std::optional<double> date) {
        preferences->setValue(QBXCrashReporter::lastCrashVersionKey, information.bundleVersion);
        if (date) preferences->setValue(QBXCrashReporter::lastCrashTestDateKey, Date{*date});
    }

    // Returns nullopt when the key is missing or does not hold a Date.
    std::optional<double> storedDate() const {
        const Value value = preferences->value(QBXCrashReporter::lastCrashTestDateKey);
        return value.asDate() ? std::optional(value.asDate()->secondsSince1970) : std::nullopt;
    }

    // The check compares the file's modification date; the content only names the report.
    void writeReport(const std::string& name, double date) {
        writeFile(reportFolder / name, "report " + name + "\n");
        setModificationDate(reportFolder / name, date);
    }
};

struct MissingKeyCase {
    const char* description;
    std::string mailto;
    std::string subject;
};

void PrintTo(const MissingKeyCase& missing, std::ostream* out) {
    *out << missing.description;
}

class MissingMailKeys : public CrashReporterCheck, public ::testing::WithParamInterface<MissingKeyCase> {};

// Either missing key stops the check before anything is written, so not even the build version is
// stored.
TEST_P(MissingMailKeys, AreLoggedAndNothingIsOfferedOrStored) {
    information.mailto = GetParam().mailto;
    information.subject = GetParam().subject;
    // The report is fresh, so only the missing key can prevent an offer.
    writeReport("Teleskiff_new.crash", secondsNow());
    platform::LogCapture log;

    check();

    EXPECT_TRUE(log.contains("did not find QBXCrashReporter.mailto or QBXCrashReporter.subject"));
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(preferences->userValues().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, MissingMailKeys,
                         ::testing::Values(MissingKeyCase{"NoRecipient", "", "Crash"},
                                           MissingKeyCase{"NoSubject", "crashes@example.org", ""}),
                         [](const auto& info) { return std::string(info.param.description); });

struct VersionGateCase {
    const char* description;
    // std::nullopt means the version key was never set.
    std::optional<Value> storedVersion;
};

void PrintTo(const VersionGateCase& gate, std::ostream* out) {
    *out << gate.description;
}

class VersionGate : public CrashReporterCheck, public ::testing::WithParamInterface<VersionGateCase> {};

TEST_P(VersionGate, StoresTheBuildAndTheDateAndOffersNothing) {
    if (GetParam().storedVersion) preferences->setValue(QBXCrashReporter::lastCrashVersionKey, *GetParam().storedVersion);
    // The old date is set so the test can see it replaced by the time of the check, which lies
    // between before and now.
    preferences->setValue(QBXCrashReporter::lastCrashTestDateKey, Date{baseDate});
    writeReport("Teleskiff_new.crash", secondsNow());
    platform::LogCapture log;
    const double before = secondsNow();

    check();

    EXPECT_TRUE(log.contains("did not find correct version."));
    EXPECT_TRUE(alerts.shown().empty());
    // "BuildStoredAsNumber" shows that the integer 7 does not match the string "7", and it is
    // overwritten with the string.
    EXPECT_EQ(preferences->value(QBXCrashReporter::lastCrashVersionKey), Value("7"));
    ASSERT_TRUE(storedDate().has_value());
    EXPECT_GE(*storedDate(), before);
    EXPECT_LE(*storedDate(), secondsNow());
}

INSTANTIATE_TEST_SUITE_P(Table, VersionGate,
                         ::testing::Values(VersionGateCase{"FirstStart", std::nullopt},
                                           VersionGateCase{"EarlierBuild", Value("6")},
                                           VersionGateCase{"BuildStoredAsNumber", Value(7)}),
                         [](const auto& info) { return std::string(info.param.description); });

// What lies in the crash-report folder: reports and the things beside them.
enum class Kind {
    File,              // a file of its own
    Folder,            // a folder of that name
    FileInSubFolder,   // a file of that name inside the folder "older"
    LinkToOlderFile,   // a link (dated `date`) to a file outside dated a day earlier
    DanglingLink,      // a link (dated `date`) to nothing
};

struct Entry {
    std::string name;
    Kind kind;
    // Seconds since 1970, fractions allowed.
    double date;
};

struct OfferCase {
    const char* description;
    // std::nullopt means no last-check date is stored.
    std::optional<double> lastCheck;
    std::vector<Entry> entries;
    // The report lastCrashReportFilename is expected to pick, or nullopt when none qualifies.
    std::optional<std::string> newest;
    bool offered;
};

void PrintTo(const OfferCase& offer, std::ostream* out) {
    *out << offer.description;
}

class CrashOffer : public CrashReporterCheck, public ::testing::WithParamInterface<OfferCase> {
protected:
    void lay(const Entry& entry) {
        const std::filesystem::path path = reportFolder / entry.name;
        // The folder is created for every kind, since the folder, link and sub-folder kinds do not
        // create it themselves.
        std::filesystem::create_directories(reportFolder);
        switch (entry.kind) {
            case Kind::File:
                writeReport(entry.name, entry.date);
                return;
            case Kind::Folder:
                std::filesystem::create_directory(path);
                setModificationDate(path, entry.date);
                return;
            case Kind::FileInSubFolder:
                writeFile(reportFolder / "older" / entry.name, "report\n");
                setModificationDate(reportFolder / "older" / entry.name, entry.date);
                return;
            case Kind::LinkToOlderFile: {
                const std::filesystem::path target = scratch.path() / ("target-of-" + entry.name);
                writeFile(target, "report\n");
                // The target is dated 86400 seconds (a day) before the link's own date, so a
                // link's date and its target's date differ.
                setModificationDate(target, entry.date - 86400);
                std::filesystem::create_symlink(target, path);
                setModificationDate(path, entry.date);
                return;
            }
            case Kind::DanglingLink:
                std::filesystem::create_symlink(scratch.path() / "gone", path);
                setModificationDate(path, entry.date);
                return;
        }
    }
};

TEST_P(CrashOffer, OffersOnlyTheNewestReportWhenItIsNewerThanTheLastCheck) {
    const OfferCase& offer = GetParam();
    thisBuildLastCheckedAt(offer.lastCheck);
    for (const Entry& entry : offer.entries) lay(entry);
    // When an offer is expected, the presenter answers with the second button, which the later
    // test shows is titled "Cancel".
    if (offer.offered) alerts = ScriptedAlertPresenter({QBXAlert::secondButton});
    const double before = secondsNow();

    check();

    // Asks for the chosen report directly, so the choice is checked even in cases where nothing is
    // offered.
    const std::optional<std::filesystem::path> newest = QBXCrashReporter::lastCrashReportFilename(reportFolder);
    EXPECT_EQ(newest, offer.newest ? std::optional(reportFolder / *offer.newest) : std::nullopt);
    EXPECT_EQ(alerts.shown().size(), offer.offered ? 1u : 0u);
    if (offer.offered) {
        ASSERT_TRUE(storedDate().has_value());
        // After an offer the stored date moves to the time of the check; otherwise it stays as it
        // was.
        EXPECT_GE(*storedDate(), before);
    } else {
        EXPECT_EQ(storedDate(), offer.lastCheck);
    }
}

// In "LaterWithinTheSameSecond", baseDate+0.75 is newer than baseDate+0.25, so fractions of a
// second count. "AtTheLastCheck" shows that an equal date is not newer.
// "EqualDatesTakeTheFirstName" picks a over b whatever the order they were created in. In
// "OthersAreIgnored", only regular files named like the program's reports directly in the folder
// count, so the report at baseDate-100 is the newest and is not offered.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashOffer,
    ::testing::Values(
        OfferCase{"NewerThanTheLastCheck", baseDate, {{"Teleskiff_a.crash", Kind::File, baseDate + 100}},
                  "Teleskiff_a.crash", true},
        OfferCase{"NoStoredDate", std::nullopt, {{"Teleskiff_a.crash", Kind::File, baseDate - 1e6}},
                  "Teleskiff_a.crash", true},
        OfferCase{"OlderThanTheLastCheck", baseDate, {{"Teleskiff_a.crash", Kind::File, baseDate - 100}},
                  "Teleskiff_a.crash", false},
        OfferCase{"AtTheLastCheck", baseDate, {{"Teleskiff_a.crash", Kind::File, baseDate}}, "Teleskiff_a.crash",
                  false},
        OfferCase{"LaterWithinTheSameSecond", baseDate + 0.25, {{"Teleskiff_a.crash", Kind::File, baseDate + 0.75}},
                  "Teleskiff_a.crash", true},
        OfferCase{"NewestOfSeveral",
                  baseDate,
                  {{"Teleskiff_a.crash", Kind::File, baseDate + 100},
                   {"Teleskiff_b.crash", Kind::File, baseDate + 300},
                   {"Teleskiff_c.crash", Kind::File, baseDate + 200}},
                  "Teleskiff_b.crash",
                  true},
        OfferCase{"EqualDatesTakeTheFirstName",
                  baseDate,
                  {{"Teleskiff_b.crash", Kind::File, baseDate + 100}, {"Teleskiff_a.crash", Kind::File, baseDate + 100}},
                  "Teleskiff_a.crash",
                  true},
        // An older report is never offered in place of the newest, even when the newest is not.
        OfferCase{"NewestOldOnlyThroughItsLink",
                  baseDate,
                  {{"Teleskiff_a.crash", Kind::File, baseDate + 100},
                   {"Teleskiff_link.crash", Kind::LinkToOlderFile, baseDate + 500}},
                  "Teleskiff_link.crash",
                  false},
        OfferCase{"NewestIsADanglingLink",
                  baseDate,
                  {{"Teleskiff_a.crash", Kind::File, baseDate + 100},
                   {"Teleskiff_gone.crash", Kind::DanglingLink, baseDate + 500}},
                  "Teleskiff_gone.crash",
                  false},
        OfferCase{"OthersAreIgnored",
                  baseDate,
                  {{"Teleskiff_a.crash", Kind::File, baseDate - 100},
                   {"Cinebrook_x.crash", Kind::File, baseDate + 500},
                   {"teleskiff_y.crash", Kind::File, baseDate + 500},
                   {"Teleskiff.crash", Kind::File, baseDate + 500},
                   {"Teleskiff_z.log", Kind::File, baseDate + 500},
                   {"Teleskiff_z.crash.gz", Kind::File, baseDate + 500},
                   {"Teleskiff_dir.crash", Kind::Folder, baseDate + 500},
                   {"Teleskiff_inside.crash", Kind::FileInSubFolder, baseDate + 500}},
                  "Teleskiff_a.crash",
                  false},
        OfferCase{"EmptyFolder", baseDate, {}, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.description); });

// The report folder is never created, and the stored date stays at baseDate.
TEST_F(CrashReporterCheck, NoFolderOffersNothingAndStoresNothing) {
    thisBuildLastCheckedAt(baseDate);

    check();

    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(storedDate(), baseDate);
}

TEST_F(CrashReporterCheck, AskedOnceACancelledReportIsNotOfferedAgain) {
    thisBuildLastCheckedAt(baseDate);
    writeReport("Teleskiff_a.crash", baseDate + 100);
    // This presenter answers one alert, choosing the second button.
    alerts = ScriptedAlertPresenter({QBXAlert::secondButton});

    check();

    ASSERT_EQ(alerts.shown().size(), 1u);
    const QBXAlert& alert = alerts.shown()[0];
    EXPECT_EQ(alert.messageText, "Crashlog detected");
    EXPECT_EQ(alert.informativeText, "Teleskiff has crashed the last time.\nTo improve Teleskiff send the developer a mail.\n");
    EXPECT_EQ(alert.buttonTitles, QStringList({"Send Mail", "Cancel"}));

    // The first check moved the stored date to its own time, after baseDate+100. So neither this
    // check nor the one after the restart offers the report again.
    check();
    restart();
    check();
    EXPECT_EQ(alerts.shown().size(), 1u);

    // A later crash is offered again.
    writeReport("Teleskiff_b.crash", secondsNow() + 60);
    // A new presenter starts its count of shown alerts at zero, so a size of 1 shows the report
    // dated a minute ahead was offered.
    alerts = ScriptedAlertPresenter({QBXAlert::secondButton});
    check();
    EXPECT_EQ(alerts.shown().size(), 1u);
}

}  // namespace
}  // namespace teleskiff::testing
