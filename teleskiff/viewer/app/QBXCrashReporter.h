#pragma once

#include "QBXAlertPresenter.h"

#include <filesystem>
#include <optional>
#include <string>

namespace platform {
class Defaults;
}

namespace teleskiff {

// Offers the newest crash report of the program for mailing to its developer, once per report
// and never one of an earlier build. The reports are those CrashSignalHandler writes.
class QBXCrashReporter {
public:
    // The program's information keys, and the preferences that keep the state of the check.
    static constexpr const char* mailtoKey = "QBXCrashReporter.mailto";
    static constexpr const char* subjectKey = "QBXCrashReporter.subject";
    static constexpr const char* lastCrashVersionKey = "QBXCrashReporter.lastCrashVersion";
    static constexpr const char* lastCrashTestDateKey = "QBXCrashReporter.lastCrashTestDate";

    // What the program says about itself; an empty mailto or subject counts as missing.
    struct Information {
        std::string mailto;
        std::string subject;
        std::string bundleVersion;       // this build
        std::string shortVersionString;  // the version users see

        static Information fromBuildSettings();
    };

    // Where the check looks and what it remembers.
    struct Context {
        Information information;
        std::filesystem::path crashReportFolder;
        platform::Defaults& preferences;

        // The build settings, crashReportFolder() and the shared "Teleskiff" preferences.
        static Context program();
    };

    // The whole check, on the main thread; may wait in a modal alert.
    static void testForCrash(QBXAlertPresenter& alerts);
    static void testForCrash(QBXAlertPresenter& alerts, const Context& context);

    // The newest report of the program directly inside the folder (by modification date, a later
    // one replacing the kept one only when strictly later), or nothing.
    static std::optional<std::filesystem::path> lastCrashReportFilename(const std::filesystem::path& folder);

    // $XDG_STATE_HOME/Teleskiff/CrashReporter; empty when no home folder is known.
    static std::filesystem::path crashReportFolder();

    // Installs CrashSignalHandler for crashReportFolder() with this build's version.
    static bool installCrashHandler();
};

}  // namespace teleskiff
