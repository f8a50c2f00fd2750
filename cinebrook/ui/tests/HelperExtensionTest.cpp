/*
 * Tests the routine that opens files with a chosen application, which may be an executable, a
 * desktop entry, or empty for each file's own default. Each call gets a scripted alert presenter,
 * a sender address, an application path and a file list. The fixture installs a fake shell-script
 * application that records every run's arguments as a file in calls/. Runs are awaited by spinning
 * the event loop until enough records exist, and shown alerts are read back from the presenter.
 * SetUp also moves the working folder into the scratch root, so relative file names resolve there.
 */
#include "EventLoopWait.h"
#include "HelperExtension.h"
#include "NoDesktopOpener.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace cinebrook::testing {
namespace {

namespace helper = helperExtension_;
namespace fs = std::filesystem;

// Only its address is passed, as the sender, and every call shares it.
int sender = 0;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// A scratch folder with a fake application: a script that writes the arguments of each of
// its runs, NUL-separated, to a file of its own in calls/.
class OpenWithTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(calls());
        // mktemp gives each run its own record, so concurrent runs cannot overwrite each other.
        // The rename to .done happens only after printf, so runs() never reads a half-written
        // record. NUL separators keep arguments with spaces or quotes intact.
        std::ofstream(application()) << "#!/bin/sh\n"
                                        "record=$(mktemp '"
                                     << (calls() / ".run.XXXXXX").string()
                                     << "')\n"
                                        "printf '%s\\0' \"$@\" > \"$record\"\n"
                                        "mv \"$record\" \"$record.done\"\n";
        // Without execute permission the script could not be launched at all.
        fs::permissions(application(), fs::perms::owner_all);
        // Needed by the first test, which passes names relative to the scratch root; ASSERT stops
        // the test if chdir fails.
        ASSERT_EQ(::chdir(root().c_str()), 0);
    }

    const fs::path& root() const { return scratch_.path(); }
    fs::path calls() const { return root() / "calls"; }
    fs::path application() const { return root() / "fake app"; }

    fs::path makeFile(const std::string& name) {
        std::ofstream(root() / name) << "movie";
        return root() / name;
    }

    // The argument lists of the runs so far, in no particular order.
    std::multiset<QStringList> runs() const {
        std::multiset<QStringList> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(calls())) {
            // Skips .run.XXXXXX records whose run is still writing.
            if (entry.path().extension() != ".done") continue;
            QFile record(text(entry.path()));
            if (!record.open(QIODevice::ReadOnly)) continue;
            QStringList arguments = QString::fromUtf8(record.readAll()).split(QChar(0));
            // Each argument ends in NUL, so split leaves an empty last element: "a\0b\0" gives
            // "a", "b", "", and removeLast drops the "".
            arguments.removeLast();
            found.insert(arguments);
        }
        return found;
    }

    // Returns once at least count records exist; any further finished run also shows up, so
    // callers comparing sizes catch extras.
    std::multiset<QStringList> waitForRuns(std::size_t count) const {
        spinUntil([&] { return runs().size() >= count; });
        return runs();
    }

private:
    platform::testpeers::ScratchFolder scratch_;
};

TEST_F(OpenWithTest, RunsTheApplicationWithEachFileAsOneAbsoluteArgument) {
    // The names carry shell metacharacters and a leading dash; expected runs get one absolute path
    // each, so none of this may be interpreted.
    const std::vector<std::string> names = {"clip; rm -rf ~.mov", "it's \"quoted\" $HOME.mov", "two  spaces .mov",
                                            "-n.mov"};
    QStringList given;
    std::multiset<QStringList> expected;
    for (const std::string& name : names) {
        makeFile(name);
        given.append(QString::fromStdString(name));  // relative to the working folder
        expected.insert(QStringList{text(root() / name)});
    }
    // A missing file in the middle is expected to be skipped with no alert and no run.
    given.insert(1, QStringLiteral("missing.mov"));
    ScriptedAlertPresenter alerts;
    helper::openFileWithApp(alerts, &sender, text(application()), given);
    EXPECT_EQ(waitForRuns(names.size()), expected);
    EXPECT_TRUE(alerts.shown().empty());
}

// The fake application's path holds a space, so it is quoted in Exec.
TEST_F(OpenWithTest, RunsTheExecLineOfADesktopEntry) {
    const fs::path file = makeFile("summer; \"night\".mov");
    const struct {
        std::string exec;
        QStringList arguments;
    } cases[] = {
        {"--flag \"two words\" %f", {QStringLiteral("--flag"), QStringLiteral("two words"), text(file)}},
        {"%U --rate=100%%", {text(file), QStringLiteral("--rate=100%")}},
        {"--new-window", {QStringLiteral("--new-window"), text(file)}},
        {"%i %c \"quoted \\\\\"inner\\\\\" \\\\$x\" %F", {QStringLiteral("quoted \"inner\" $x"), text(file)}},
    };
    std::multiset<QStringList> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const fs::path entry = root() / ("app" + std::to_string(i) + ".desktop");
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Fake\nExec=\"" << application().string()
                             << "\" " << cases[i].exec << "\n[Desktop Action Other]\nExec=false\n";
        ScriptedAlertPresenter alerts;
        helper::openFileWithApp(alerts, &sender, text(entry), {text(file)});
        expected.insert(cases[i].arguments);
    }
    EXPECT_EQ(waitForRuns(std::size(cases)), expected);
}

TEST_F(OpenWithTest, AMissingApplicationIsReportedAndNothingRuns) {
    const fs::path file = makeFile("clip.mov");
    // One scripted answer, for the single "not found" alert.
    ScriptedAlertPresenter alerts({1000});
    helper::openFileWithApp(alerts, &sender, text(root() / "gone app"), {text(file)});
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].messageText, QStringLiteral("App is not found."));
    EXPECT_EQ(alerts.shown()[0].informativeText, QStringLiteral("Check file \"%1\"").arg(text(root() / "gone app")));
    // A run of the sentinel afterwards is the only one.
    helper::openFileWithApp(alerts, &sender, text(application()), {text(file)});
    EXPECT_EQ(waitForRuns(1).size(), 1u);
}

TEST_F(OpenWithTest, MoreThanTenFilesAreOpenedOnlyAfterAsking) {
    QStringList eleven;
    for (int i = 0; i < 11; ++i) eleven.append(text(makeFile("clip" + std::to_string(i) + ".mov")));
    const QStringList ten = eleven.mid(0, 10);

    // The buttons are Open then Cancel, so 1001 answers Cancel to the first call and 1000 answers
    // Open to the third.
    ScriptedAlertPresenter alerts({1001, 1000});
    helper::openFileWithApp(alerts, &sender, text(application()), eleven);  // Cancel
    // Exactly ten files are under the limit, so no question is asked.
    helper::openFileWithApp(alerts, &sender, text(application()), ten);     // no question
    EXPECT_EQ(alerts.shown().size(), 1u);
    // Ten runs after a cancelled eleven shows the cancel started nothing; the later total is 0 +
    // 10 + 11 = 21.
    EXPECT_EQ(waitForRuns(10).size(), 10u);
    helper::openFileWithApp(alerts, &sender, text(application()), eleven);  // Open
    EXPECT_EQ(waitForRuns(21).size(), 21u);

    ASSERT_EQ(alerts.shown().size(), 2u);
    for (const Alert& alert : alerts.shown()) {
        EXPECT_EQ(alert.messageText, QStringLiteral("Open over 10 (11) files."));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Continue open?"));
        EXPECT_EQ(alert.buttonTitles, (QStringList{QStringLiteral("Open"), QStringLiteral("Cancel")}));
        EXPECT_EQ(alert.iconName, QStringLiteral("icon_alert"));
    }
    // Both scripted answers were consumed, one per question.
    EXPECT_TRUE(alerts.allAnswered());
}

// Nothing takes the file: the user is told once, naming what failed, not once per file.
TEST_F(OpenWithTest, AFileThatNoApplicationTakesIsReportedOnce) {
    const fs::path first = makeFile("first.mov");
    const fs::path second = makeFile("second.mov");
    const fs::path notAProgram = makeFile("notes.txt");  // not executable
    const fs::path noCommand = root() / "empty.desktop";
    std::ofstream(noCommand) << "[Desktop Entry]\nType=Application\nName=Nothing\n";
    const struct {
        const char* name;
        QString appPath;
        QString message;
        QString informativeText;
    } cases[] = {
        {"the file's own application", QString(), QStringLiteral("Default app is not found."),
         QStringLiteral("Can not open \"%1\"").arg(text(first))},
        {"a file that is no program", text(notAProgram), QStringLiteral("Can not start app."),
         QStringLiteral("Check file \"%1\"").arg(text(notAProgram))},
        {"a desktop entry without a command", text(noCommand), QStringLiteral("Can not start app."),
         QStringLiteral("Check file \"%1\"").arg(text(noCommand))},
    };
    const NoDesktopOpener noOpener;
    for (const auto& openCase : cases) {
        ScriptedAlertPresenter alerts({firstButtonAnswer});
        // The missing file leads the list, so the default-app message names first.mov, the first
        // existing file; one alert covers all three files.
        helper::openFileWithApp(alerts, &sender, openCase.appPath, {text(root() / "missing.mov"), text(first), text(second)});
        ASSERT_EQ(alerts.shown().size(), 1u) << openCase.name;
        EXPECT_EQ(alerts.shown()[0].messageText, openCase.message) << openCase.name;
        EXPECT_EQ(alerts.shown()[0].informativeText, openCase.informativeText) << openCase.name;
        EXPECT_EQ(alerts.shown()[0].buttonTitles, QStringList{QStringLiteral("Cancel")}) << openCase.name;
    }
}

}  // namespace
}  // namespace cinebrook::testing
