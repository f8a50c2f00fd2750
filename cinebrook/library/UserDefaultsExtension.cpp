/*
 * Reads and writes typed values in the shared "Cinebrook" preferences and turns stored menu
 * choices into concrete sizes, counts and seconds. Each typed getter uses the store's own
 * conversion for its key, while the choice-based helpers map a stored integer through a fixed
 * table, with a fallback for unknown numbers. It also saves a controller's first sort descriptor
 * as a small dictionary, restores it later, and picks the folder for application data.
 */
#include "UserDefaultsExtension.h"

#include "ArrayController.h"
#include "Defaults.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <charconv>

namespace cinebrook::userDefaultsExtension_ {

using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

std::string keyText(const QString& key) { return key.toStdString(); }

// A float widened to a double carries digits the float never had (0.7f is 0.699999988...):
// the file keeps the shortest decimal that reads back as the same float.
double shortestReal(float value) {
    std::array<char, 32> text{};
    // to_chars without a format writes the shortest text that reads back as the same float, and
    // reading that text as a double gives exactly 0.7 for 0.7f. If parsing fails, the plainly
    // widened value stays.
    const char* end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    double real = value;
    std::from_chars(text.data(), end, real);
    return real;
}

}  // namespace

platform::Defaults& preferences() { return platform::Defaults::shared("Cinebrook"); }

void setDefaultStringValue(const QString& value, const QString& key) {
    preferences().setValue(keyText(key), value.toStdString());
}

QString defaultStringValue(const QString& key) {
    return QString::fromStdString(preferences().stringForKey(keyText(key)));
}

void setDefaultIntValue(int value, const QString& key) { preferences().setValue(keyText(key), value); }

int defaultIntValue(const QString& key) { return static_cast<int>(preferences().integerForKey(keyText(key))); }

int defaultIntValue(const QString& key, int absentValue) {
    // Only an absent key takes absentValue; a stored value of any kind goes through integerForKey.
    return preferences().value(keyText(key)).isNull() ? absentValue : defaultIntValue(key);
}

void setDefaultFloatValue(float value, const QString& key) { preferences().setValue(keyText(key), shortestReal(value)); }

float defaultFloatValue(const QString& key) { return static_cast<float>(preferences().realForKey(keyText(key))); }

void setDefaultBoolValue(bool value, const QString& key) { preferences().setValue(keyText(key), value); }

bool defaultBoolValue(const QString& key) { return preferences().boolForKey(keyText(key)); }

void setDefaultArrayValue(const platform::plist::Array& value, const QString& key) {
    // An empty key is ignored and nothing is stored.
    if (!key.isEmpty()) preferences().setValue(keyText(key), value);
}

std::optional<platform::plist::Array> defaultArrayValue(const QString& key) {
    platform::plist::Value value = preferences().value(keyText(key));
    // A stored value of any other kind counts as absent.
    if (const platform::plist::Array* array = value.asArray()) return *array;
    return std::nullopt;
}

int defaultMaxResults() {
    // Choices 1 to 4 give 10, 30, 50 and 100; any other number, 0 included, gives 0.
    switch (defaultIntValue(QStringLiteral("optMaxResultsType"))) {
    case 1: return 10;
    case 2: return 30;
    case 3: return 50;
    case 4: return 100;
    default: return 0;
    }
}

float defaultMainMatrixCellSize() {
    const float scale = defaultFloatValue(QStringLiteral("optMainMatrixCellScale"));
    // Scale 5 gives 5 × 5 + 100 = 125; scale 0 gives 100.
    return scale * scale + 100.0f;
}

float defaultSkipInterval() {
    // Choice 1 and any unknown number give the 5-second default.
    switch (defaultIntValue(QStringLiteral("optSkipIntervalNo"))) {
    case 0: return 1.0f;
    case 2: return 10.0f;
    case 3: return 15.0f;
    case 4: return 30.0f;
    case 5: return 60.0f;
    default: return 5.0f;
    }
}

const std::vector<ThumbsFrameTime>& thumbsFrameTimes() {
    static const std::vector<ThumbsFrameTime> times{{0, "1 s", 1.0f}, {1, "5 s", 5.0f}, {2, "10 s", 10.0f}, {3, "30 s", 30.0f}};
    return times;
}

// A stored number that is no choice takes the first time.
float defaultThumbsFrameSec() {
    const int choice = defaultIntValue(QStringLiteral("optThumbsFrameSecNo"));
    const std::vector<ThumbsFrameTime>& times = thumbsFrameTimes();
    const auto chosen = std::find_if(times.begin(), times.end(), [choice](const ThumbsFrameTime& time) { return time.choice == choice; });
    // Example: a stored 7 matches no choice and gives 1 second, while a stored 2 gives 10.
    return chosen == times.end() ? times.front().seconds : chosen->seconds;
}

QSize defaultThumbsSize() {
    // 0 gives 100 by 100, 2 gives 200 by 200, and anything else 150 by 150.
    switch (defaultIntValue(QStringLiteral("optThumbsSize"))) {
    case 0: return {100, 100};
    case 2: return {200, 200};
    default: return {150, 150};
    }
}

QSize defaultChapterSize() { return {100, 100}; }

int defaultPlayRepeat() { return defaultIntValue(QStringLiteral("optPlayRepeat")); }

float defaultPlayInterval() { return defaultFloatValue(QStringLiteral("optPlayInterval")); }

float defaultPlayVolume() { return defaultFloatValue(QStringLiteral("optPlayVolume")); }

bool defaultMovieKeepAspect() { return defaultBoolValue(QStringLiteral("optMovieKeepAspect")); }

int defaultThumbsFrameType() { return defaultIntValue(QStringLiteral("optThumbsFrameType")); }

QString defaultAppName() {
    const QString name = defaultStringValue(QStringLiteral("optAppName"));
    // An empty stored name falls back to the program's name.
    return name.isEmpty() ? QStringLiteral("Cinebrook") : name;
}

QString getAppSupportFolderPath() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a writable data location the temporary folder is used, so a path is always returned.
    if (base.isEmpty()) base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("Cinebrook"));
}

void setArrayControllerSortDescriptor(ArrayController& controller, const QString& key) {
    const Value stored = preferences().value(keyText(key));
    const Value* column = stored.find("column");
    // Only a dictionary with a text "column" is applied; anything else leaves the controller's
    // order alone.
    if (!stored.asDictionary() || !column || !column->asString()) return;
    const Value* ascending = stored.find("isAsc");
    // A missing "isAsc" means ascending.
    controller.setSortDescriptors({{QString::fromStdString(*column->asString()), !ascending || ascending->toBool()}});
}

void saveArrayControllerSortDescriptor(const ArrayController& controller, const QString& key) {
    // With no sort order the previously stored one is left in place; otherwise only the first
    // descriptor is saved.
    if (controller.sortDescriptors().empty()) return;
    const auto& first = controller.sortDescriptors().front();
    preferences().setValue(keyText(key), Dictionary{{"column", first.key.toStdString()}, {"isAsc", first.ascending}});
}

}  // namespace cinebrook::userDefaultsExtension_
