/*
 * Tests that accepting the crash alert's first button hands the newest crash report to the
 * desktop's mail launcher as one mailto URL. A shell script named xdg-open is put first on PATH.
 * It writes its argument count and arguments to the file named by an environment variable, and
 * decodeMail splits that record back into recipient, field names, subject and body. Each fixture
 * points the reporter at a scratch report folder and at preferences naming this build, then
 * sendMail drives testForCrash with a scripted alert and waits for the record. The cases check
 * that awkward log text arrives unchanged, that long logs are cut on a character boundary, and
 * that a real signal crash reaches the mail body.
 */
#include "CrashTestSupport.h"
#include "Defaults.h"
#include "QBXCrashMail.h"
#include "QBXCrashReporter.h"
#include "Readiness.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "TeleskiffBuildSettings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace teleskiff::testing {
namespace {

using platform::plist::Date;

// Name of the variable the fake xdg-open reads to learn where to write its record; the fixture
// sets it for each test, while the PATH change lasts for the whole process.
constexpr const char* recordVariable = "TELESKIFF_TEST_XDG_OPEN_RECORD";

// An xdg-open of our own, first on PATH for the whole test binary (the desktop services find
// their launcher once per process): it writes its argument count and its arguments to the file
// the environment names, whole or not at all.
void putRecordingXdgOpenOnPath() {
    // Function-local statics make the folder and the PATH change happen on the first call only,
    // and keep the script alive until the process ends; later calls do nothing.
    static const platform::testpeers::ScratchFolder programs;
    static const bool onPath = [] {
        const std::filesystem::path program = programs.path() / "xdg-open";
        // The script writes to a ".part" file and renames it over the record, so a reader polling
        // for a non-empty record never sees a partly written argument list.
        writeFile(program,
                  "#!/bin/sh\n"
                  "record=\"$" + std::string(recordVariable) + "\"\n"
                  "{ printf '%s\\n' \"$#\"; printf '%s' \"$@\"; } > \"$record.part\" && mv \"$record.part\" \"$record\"\n");
        // owner_all gives the script its execute bit; without it the file could not be run as a
        // program.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (programs.path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
        return true;
    }();
    (void)onPath;
}

// What decodeMail recovers from one record; every field except argumentCount stays empty when the
// URL does not start with "mailto:".
struct MailFields {
    int argumentCount = 0;
    QString recipient;
    QStringList fieldNames;
    QString subject;
    QByteArray body;  // UTF-8
};

// Splits the mailto URL the way a mail program does: the query at "&", each field at its first
// "=", then percent-decoding.
MailFields decodeMail(const std::string& record) {
    MailFields mail;
    const std::size_t lineEnd = record.find('\n');
    // The first line is the argument count the script printed, for example "1" for a single URL.
    mail.argumentCount = std::stoi(record.substr(0, lineEnd));
    // Everything after the first newline is the arguments printed back to back with no separator,
    // so with one argument it is the URL itself.
    const QByteArray url = QByteArray::fromStdString(record.substr(lineEnd + 1));
    if (!url.startsWith("mailto:")) return mail;
    const qsizetype query = url.indexOf('?');
    // 7 is the length of "mailto:", and the recipient runs from there up to the '?'.
    mail.recipient = QString::fromUtf8(QByteArray::fromPercentEncoding(url.mid(7, query - 7)));
    // The query is split at '&' before percent-decoding, so an encoded '&' or '=' stays inside its
    // field, while a raw one in the body would split it into extra fields and fail the field-name
    // check.
    for (const QByteArray& field : url.mid(query + 1).split('&')) {
        const qsizetype equals = field.indexOf('=');
        const QString name = QString::fromUtf8(field.left(equals));
        // fromPercentEncoding leaves '+' as it is, so a '+' in the URL comes back as '+' and not
        // as a space.
        const QByteArray value = QByteArray::fromPercentEncoding(field.mid(equals + 1));
        mail.fieldNames.append(name);
        if (name == "subject") mail.subject = QString::fromUtf8(value);
        // The body stays as raw UTF-8 bytes so it can be compared byte for byte with the report
        // file.
        if (name == "body") mail.body = value;
    }
    return mail;
}

// The full name is the GECOS field up to its first comma, for example "Full Name,Office,," gives
// "Full Name"; when that part is empty the login name is used.
QString fullNameFromPasswordDatabase() {
    const passwd* entry = ::getpwuid(::getuid());
    const QString fullName = QString::fromUtf8(entry->pw_gecos).section(u',', 0, 0);
    return fullName.isEmpty() ? QString::fromUtf8(entry->pw_name) : fullName;
}

// The greeting with the running user's name, as UTF-8 bytes; the body must continue with one more
// newline before the log.
QByteArray expectedGreeting() {
    return ("Hello Tobin,\n\nTeleskiff crashed on me the last time while\nI was connecting my .... server.\n"
            "I was doing .... at the time.\n\nRegards " +
            fullNameFromPasswordDatabase() + "\n\n\n\n\n\n\n\nCrashlog follows:\n")
        .toUtf8();
}

// Fixture: each test gets its own scratch tree holding the report folder, the launcher record and
// a preference store, plus build information taken from the build settings.
class CrashMail : public ::testing::Test {
protected:
    platform::testpeers::ScratchFolder scratch;
    std::filesystem::path reportFolder = scratch.path() / "state" / "Teleskiff" / "CrashReporter";
    std::filesystem::path record = scratch.path() / "xdg-open.record";
    // Preferences live in the scratch folder, so the last-crash keys set here never reach a real
    // user's settings.
    platform::Defaults preferences{"Teleskiff", scratch.path() / "preferences"};
    QBXCrashReporter::Information information = QBXCrashReporter::Information::fromBuildSettings();
    // Created in SetUp, after the script is on PATH, and destroyed with the fixture, which
    // restores the record variable.
    std::unique_ptr<ScopedEnvironment> recordTo;

    void SetUp() override {
        putRecordingXdgOpenOnPath();
        recordTo = std::make_unique<ScopedEnvironment>(recordVariable, record.string());
        // This build started before: the reports written since are offered.
        preferences.setValue(QBXCrashReporter::lastCrashVersionKey, information.bundleVersion);
        // The last check date is set 600 seconds before now, so a report file written during the
        // test is newer than it.
        preferences.setValue(QBXCrashReporter::lastCrashTestDateKey, Date{secondsNow() - 600});
    }

    // "Send Mail" on the offered report; the URL the mail program got.
    std::optional<MailFields> sendMail() {
        // Scripts a single answer, the first button, for the alert that offers the report.
        ScriptedAlertPresenter alerts({QBXAlert::firstButton});
        QBXCrashReporter::testForCrash(alerts, {information, reportFolder, preferences});
        // Exactly one alert must appear; with none, no report was offered and there is nothing to
        // wait for.
        if (alerts.shown().size() != 1) return std::nullopt;
        // The launcher runs as a separate process, so the record is polled until it is non-empty
        // or the shared 30-second deadline passes.
        if (!platform::testpeers::waitForNonEmptyFile(record, deadline)) return std::nullopt;
        return decodeMail(readFile(record));
    }

    // Checks what every sent mail shares: one argument, the configured recipient, exactly the
    // fields subject and body in that order, a subject of the configured prefix followed by short
    // version, bundle version, CPU architecture and OS name in parentheses, and a body that opens
    // with the greeting.
    void expectHeaderFields(const MailFields& mail) {
        EXPECT_EQ(mail.argumentCount, 1);
        EXPECT_EQ(mail.recipient, QString::fromUtf8(buildsettings::crashMailRecipient));
        EXPECT_EQ(mail.fieldNames, QStringList({"subject", "body"}));
        EXPECT_EQ(mail.subject, QStringLiteral("%1 (%2 %3 %4 %5)")
                                    .arg(QString::fromUtf8(buildsettings::crashMailSubject),
                                         QString::fromUtf8(buildsettings::shortVersionString),
                                         QString::fromUtf8(buildsettings::bundleVersion),
                                         QSysInfo::currentCpuArchitecture(), QSysInfo::prettyProductName()));
        // On failure, prints the first 400 bytes of the body to show what arrived instead.
        EXPECT_TRUE(mail.body.startsWith(expectedGreeting() + "\n")) << mail.body.left(400).toStdString();
    }
};

// A named crash log to place in the report; the name also becomes the test's suffix.
struct LogCase {
    const char* description;
    std::string log;
};

// Lets gtest show a case by its description instead of dumping the struct's bytes.
void PrintTo(const LogCase& log, std::ostream* out) {
    *out << log.description;
}

class CrashMailBody : public CrashMail, public ::testing::WithParamInterface<LogCase> {};

TEST_P(CrashMailBody, CarriesTheWholeLogInsideTheBody) {
    // The only report in the folder, named with the report pattern and a fixed date.
    writeFile(reportFolder / "Teleskiff_2030-01-01-000000.crash", GetParam().log);

    const std::optional<MailFields> mail = sendMail();

    ASSERT_TRUE(mail.has_value());
    expectHeaderFields(*mail);
    // The body must be the greeting, a newline and the log byte for byte, so no step may alter
    // '&', '=', '%', '+', tabs, CR or non-Latin text.
    EXPECT_EQ(mail->body, expectedGreeting() + "\n" + QByteArray::fromStdString(GetParam().log));
}

// FieldMarks holds text that looks like URL syntax and extra mailto fields, which breaks the mail
// unless it is encoded; NonLatin1 reaches four-byte UTF-8; the last two cases cover spaces, a tab,
// CR and an empty log.
INSTANTIATE_TEST_SUITE_P(
    Table, CrashMailBody,
    ::testing::Values(
        LogCase{"FieldMarks", "Thread 0 & 1 crashed: a=b?c#d%20e%\nbody=more&cc=someone@example.org&subject=x\n"},
        LogCase{"NonLatin1", "Поток 0 упал\n线程 0 崩溃 🚀\nThread 0 crashed\n"},
        LogCase{"PlusSpacesAndControls", "a+b  c\td\r\n\n"},
        LogCase{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.description); });

// A unit that is repeated into a long log; the multi-byte units let a byte-count cut land inside a
// character.
struct LongLogCase {
    const char* description;
    std::string repeated;
};

void PrintTo(const LongLogCase& log, std::ostream* out) {
    *out << log.description;
}

class LongCrashMail : public CrashMail, public ::testing::WithParamInterface<LongLogCase> {};

TEST_P(LongCrashMail, IsCutAtACharacterAndSaysSo) {
    std::string log;
    while (log.size() < 200 * 1024) log += GetParam().repeated;
    writeFile(reportFolder / "Teleskiff_2030-01-01-000000.crash", log);

    const std::optional<MailFields> mail = sendMail();

    ASSERT_TRUE(mail.has_value());
    expectHeaderFields(*mail);
    const QByteArray notice(QBXCrashMail::cutNotice);
    // With the notice included, the body is at most 32 KiB and at most 3 bytes short of it. A cut
    // that falls inside a character drops at most the 3 bytes already taken of a 4-byte one, as
    // with the rocket unit.
    EXPECT_LE(mail->body.size(), 32 * 1024);
    EXPECT_GT(mail->body.size(), 32 * 1024 - 4);
    ASSERT_TRUE(mail->body.endsWith(notice));
    // After the notice is removed, what remains must be a prefix of the greeting plus the full
    // log, so the text was only cut, never rewritten.
    const QByteArray kept = mail->body.chopped(notice.size());
    EXPECT_TRUE((expectedGreeting() + "\n" + QByteArray::fromStdString(log)).startsWith(kept));
    // Decoding and re-encoding gives back the same bytes only for valid UTF-8; a split character
    // would come back as replacement bytes.
    EXPECT_EQ(QString::fromUtf8(kept).toUtf8(), kept) << "cut inside a character";
}

INSTANTIATE_TEST_SUITE_P(Table, LongCrashMail,
                         ::testing::Values(LongLogCase{"Ascii", "0x00007f3a1c2b4d5e in frame & more\n"},
                                           LongLogCase{"ThreeByteCharacters", "线程"},
                                           LongLogCase{"FourByteCharacters", "🚀"}),
                         [](const auto& info) { return std::string(info.param.description); });

// The whole road: a crash leaves a report, the next start offers it, "Send Mail" hands it to
// the mail program.
TEST_F(CrashMail, ARealCrashReachesTheMailProgram) {
    // Runs the crashing program with the state folder inside the scratch folder and sends it
    // SIGSEGV, so its handler writes into the fixture's report folder.
    const CrashRun run = runCrashingProgram("wait-for-signal", SIGSEGV, scratch.path() / "state", scratch.path());
    ASSERT_TRUE(run.becameReady);
    const std::vector<std::filesystem::path> reports = filesIn(reportFolder);
    // Exactly one report must exist, so the file read here is the one the mail carries.
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = readFile(reports[0]);

    const std::optional<MailFields> mail = sendMail();

    ASSERT_TRUE(mail.has_value());
    expectHeaderFields(*mail);
    EXPECT_EQ(mail->body, expectedGreeting() + "\n" + QByteArray::fromStdString(report));
    // This header line shows that the body holds the crash's own report and not a file written by
    // the test.
    EXPECT_TRUE(mail->body.contains("Signal:     SIGSEGV (11)"));
}

}  // namespace
}  // namespace teleskiff::testing
