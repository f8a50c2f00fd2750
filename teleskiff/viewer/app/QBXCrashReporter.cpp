/*
 * Decides at start whether to offer mailing the newest crash report, and installs the handler that
 * writes those reports. testForCrash first requires a recipient and a subject, then compares the
 * stored build with this one; on a mismatch it only records the build and the current time.
 * Otherwise lastCrashReportFilename picks the newest report, which is offered only when dated
 * after the stored check time. The alert, the mail built by QBXCrashMail and the desktop's mail
 * handler follow. The two preferences shared by all of this are the last build and the last check
 * time.
 */
#include "QBXCrashReporter.h"

#include "CrashSignalHandler.h"
#include "Defaults.h"
#include "Log.h"
#include "ProgramName.h"
#include "QBXCrashMail.h"
#include "TeleskiffBuildSettings.h"
#include "XdgFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <vector>

namespace teleskiff {

namespace {

// Compared with path::extension(), which includes the dot.
constexpr std::string_view crashReportExtension = ".crash";

constexpr const char* alertMessage = "Crashlog detected";
constexpr const char* sendMailButton = "Send Mail";
constexpr const char* cancelButton = "Cancel";
// QString::arg replaces every "%1", so the program name appears in both places.
constexpr const char* alertInformation = "%1 has crashed the last time.\nTo improve %1 send the developer a mail.\n";
// "%1" is filled with userFullName(), which is empty when the user cannot be looked up.
constexpr const char* greeting =
    "Hello Tobin,\n\nTeleskiff crashed on me the last time while\nI was connecting my .... server.\n"
    "I was doing .... at the time.\n\nRegards %1\n\n\n\n\n\n\n\nCrashlog follows:\n";

// Dates in seconds since 1970 with their fractions. (The preferences file keeps whole seconds
// only: a report written in the very second it was offered could be offered once more after a
// restart within that second, but no report written after a check is ever passed over.)
constexpr double distantPast = -std::numeric_limits<double>::infinity();

// Seconds since 1970 with fractions, the same scale as the modification dates below.
double now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A missing value, or one that is not a date, gives distantPast, so any dated report counts as
// newer.
double lastCheckDate(const platform::Defaults& preferences) {
    const platform::plist::Value stored = preferences.value(QBXCrashReporter::lastCrashTestDateKey);
    const platform::plist::Date* date = stored.asDate();
    return date != nullptr ? date->secondsSince1970 : distantPast;
}

// stat dates a symbolic link by its target, lstat by the link itself. Example: tv_sec 1000 and
// tv_nsec 500000000 give 1000.5; a failed call gives nothing.
std::optional<double> modificationDate(const std::filesystem::path& path, bool followLinks) {
    struct stat attributes {};
    const int result = followLinks ? ::stat(path.c_str(), &attributes) : ::lstat(path.c_str(), &attributes);
    if (result != 0) return std::nullopt;
    return static_cast<double>(attributes.st_mtim.tv_sec) + static_cast<double>(attributes.st_mtim.tv_nsec) / 1e9;
}

// "Teleskiff_x.crash" matches; "Teleskiff.crash" lacks the underscore and "Teleskiff_x.crash.gz"
// has the extension ".gz".
bool isCrashReportName(const std::filesystem::path& name) {
    return name.string().starts_with(std::string(programName) + "_") && name.extension() == crashReportExtension;
}

// The full name from the password database (the first field of the comment), else the login name.
QString userFullName() {
    // sysconf answers -1 when the system sets no limit; 16384 bytes are used then.
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    // section takes the text before the first comma: "Ann Lee,Room 4,555" gives "Ann Lee". A null
    // field counts as empty.
    const QString fullName = QString::fromUtf8(found->pw_gecos != nullptr ? found->pw_gecos : "").section(u',', 0, 0);
    return fullName.isEmpty() ? QString::fromUtf8(found->pw_name) : fullName;
}

// Read no more than the mail can carry: anything beyond is cut from the body anyway.
QString readCrashLog(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // At most maximumBodyBytes + 1 bytes are read; a file that cannot be opened gives an empty
    // log.
    return QString::fromUtf8(file.read(QBXCrashMail::maximumBodyBytes + 1));
}

QString qString(const std::string& text) {
    return QString::fromStdString(text);
}

void sendCrashMail(const QBXCrashReporter::Information& information, const std::filesystem::path& report) {
    // The multi-argument arg fills all markers in one pass, so a "%" inside a version or OS name
    // is not taken for a marker. Example: "Crash", "1.2", "34" give "Crash (1.2 34 <architecture>
    // <OS name>)".
    const QString subject = QStringLiteral("%1 (%2 %3 %4 %5)")
                                .arg(qString(information.subject), qString(information.shortVersionString),
                                     qString(information.bundleVersion), QSysInfo::currentCpuArchitecture(),
                                     QSysInfo::prettyProductName());
    const QByteArray body = QBXCrashMail::body(QString::fromUtf8(greeting).arg(userFullName()), readCrashLog(report));
    QDesktopServices::openUrl(QBXCrashMail::url(qString(information.mailto), subject, body));
}

// Only the first button, "Send Mail", counts as yes; Cancel or any other answer counts as no.
bool offerCrashMail(QBXAlertPresenter& alerts) {
    const QString name = QString::fromUtf8(programName);
    const QBXAlert alert{QString::fromUtf8(alertMessage), QString::fromUtf8(alertInformation).arg(name),
                         {QString::fromUtf8(sendMailButton), QString::fromUtf8(cancelButton)}};
    return alerts.runModal(alert) == QBXAlert::firstButton;
}

}  // namespace

// The braces follow the field order: mailto, subject, bundleVersion, shortVersionString.
QBXCrashReporter::Information QBXCrashReporter::Information::fromBuildSettings() {
    return {buildsettings::crashMailRecipient, buildsettings::crashMailSubject, buildsettings::bundleVersion,
            buildsettings::shortVersionString};
}

// The context refers to the shared preferences, which testForCrash writes through.
QBXCrashReporter::Context QBXCrashReporter::Context::program() {
    return {Information::fromBuildSettings(), QBXCrashReporter::crashReportFolder(), platform::Defaults::shared(programName)};
}

void QBXCrashReporter::testForCrash(QBXAlertPresenter& alerts) {
    testForCrash(alerts, Context::program());
}

void QBXCrashReporter::testForCrash(QBXAlertPresenter& alerts, const Context& context) {
    const Information& information = context.information;
    platform::Defaults& preferences = context.preferences;
    // Nothing is recorded in this case, so the version check still runs in full once both are set.
    if (information.mailto.empty() || information.subject.empty()) {
        platform::logMessage("did not find %s or %s", mailtoKey, subjectKey);
        return;
    }
    // A missing key also differs. Recording the time here means reports already present at this
    // start date no later than the check and are never offered.
    if (preferences.value(lastCrashVersionKey) != platform::plist::Value(information.bundleVersion)) {
        // A new build (or the first start) is only recorded: nothing a user at a terminal needs.
        platform::logToSystemLog("did not find correct version.");
        preferences.setValue(lastCrashVersionKey, information.bundleVersion);
        preferences.setValue(lastCrashTestDateKey, platform::plist::Date{now()});
        return;
    }

    const double lastCheck = lastCheckDate(preferences);
    const std::optional<std::filesystem::path> report = lastCrashReportFilename(context.crashReportFolder);
    if (!report) return;
    // Here a link is dated by its target, whereas the search dated the link itself. A report dated
    // exactly at the stored check time is not offered.
    const std::optional<double> reportDate = modificationDate(*report, true);
    if (!reportDate || *reportDate <= lastCheck) return;

    // The time is recorded whether the user sends or cancels, so each report is offered once.
    if (offerCrashMail(alerts)) sendCrashMail(information, *report);
    preferences.setValue(lastCrashTestDateKey, platform::plist::Date{now()});
}

// A missing or unreadable folder gives no names; an error partway through keeps the names gathered
// so far.
std::optional<std::filesystem::path> QBXCrashReporter::lastCrashReportFilename(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> names;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        names.push_back(entry->path().filename());
    }
    // Equal dates: the first name in order wins, whatever order the folder lists them in.
    std::sort(names.begin(), names.end());

    // Starting at distantPast lets the first dated report be kept.
    std::optional<std::filesystem::path> newest;
    double newestDate = distantPast;
    for (const std::filesystem::path& name : names) {
        const std::filesystem::path path = folder / name;
        // A folder is never a report, and its contents are not looked at.
        if (!isCrashReportName(name) || std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
            continue;
        }
        const std::optional<double> date = modificationDate(path, false);
        // Only a strictly later date replaces the kept report; after the sort, "Teleskiff_a.crash"
        // and "Teleskiff_b.crash" both at 50.0 give the "a" one.
        if (date && *date > newestDate) {
            newest = path;
            newestDate = *date;
        }
    }
    return newest;
}

std::filesystem::path QBXCrashReporter::crashReportFolder() {
    const std::filesystem::path state = XdgFolders::stateHome();
    // An empty path is not absolute, so the handler install fails for it and the search finds
    // nothing.
    if (state.empty()) return {};
    return state / programName / "CrashReporter";
}

bool QBXCrashReporter::installCrashHandler() {
    // For example "1.2" and "34" give "1.2 (34)".
    const std::string version =
        std::string(buildsettings::shortVersionString) + " (" + buildsettings::bundleVersion + ")";
    return CrashSignalHandler::install(crashReportFolder(), programName, version);
}

}  // namespace teleskiff
