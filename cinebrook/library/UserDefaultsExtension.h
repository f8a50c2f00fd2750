#pragma once

#include "Value.h"

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace platform {
class Defaults;
}

namespace cinebrook {

class ArrayController;

// Cinebrook's settings, counters and remembered geometry, all in the shared preferences
// domain "Cinebrook" (the frames of windows and views: UserDefaultsWindowState.h). Every setter writes the domain to disk at once. Main thread only.
namespace userDefaultsExtension_ {

platform::Defaults& preferences();

// Typed access; an absent key reads "", 0, 0.0 or false.
void setDefaultStringValue(const QString& value, const QString& key);
QString defaultStringValue(const QString& key);
void setDefaultIntValue(int value, const QString& key);
int defaultIntValue(const QString& key);
// For keys without a registered default whose 0 means something: absentValue when unset.
int defaultIntValue(const QString& key, int absentValue);
void setDefaultFloatValue(float value, const QString& key);
float defaultFloatValue(const QString& key);
void setDefaultBoolValue(bool value, const QString& key);
bool defaultBoolValue(const QString& key);
void setDefaultArrayValue(const platform::plist::Array& value, const QString& key);  // not for the key ""
std::optional<platform::plist::Array> defaultArrayValue(const QString& key);         // nothing unless an array

// Values derived from the settings on every call.
int defaultMaxResults();              // "optMaxResultsType" 1..4 -> 10, 30, 50, 100; else 0 (all)
float defaultMainMatrixCellSize();    // s * s + 100 for s = "optMainMatrixCellScale"
float defaultSkipInterval();          // "optSkipIntervalNo" 0, 2, 3, 4, 5 -> 1, 10, 15, 30, 60; else 5
float defaultThumbsFrameSec();        // "optThumbsFrameSecNo" 1, 2, 3 -> 5, 10, 30; else 1
// The times a new thumbnail may be taken at, as every chooser of "optThumbsFrameSecNo" lists
// them: the stored choice, its title and its seconds.
struct ThumbsFrameTime {
    int choice;
    const char* title;
    float seconds;
};
const std::vector<ThumbsFrameTime>& thumbsFrameTimes();
QSize defaultThumbsSize();            // "optThumbsSize" 0 -> 100, 2 -> 200, else 150 (square)
QSize defaultChapterSize();           // 100 x 100
int defaultPlayRepeat();
float defaultPlayInterval();
float defaultPlayVolume();
bool defaultMovieKeepAspect();
int defaultThumbsFrameType();
QString defaultAppName();             // "optAppName", "Cinebrook" when empty
// The folder of the store, thumbnails and chapters: "Cinebrook" in the XDG data folder, in
// the temporary folder when there is none.
QString getAppSupportFolderPath();

// Sort order of an array controller: {"column", "isAsc"} of its first sort descriptor.
void setArrayControllerSortDescriptor(ArrayController& controller, const QString& key);
void saveArrayControllerSortDescriptor(const ArrayController& controller, const QString& key);

}  // namespace userDefaultsExtension_
}  // namespace cinebrook
