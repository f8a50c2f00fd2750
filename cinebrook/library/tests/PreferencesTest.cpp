/*
 * Tests the preferences layer userDefaultsExtension_: registered defaults, reads of unset keys,
 * array values, settings derived from numbered choices, the app name, the data folder, and reads
 * from a second process. Each test runs as a fresh user, whose preferences file must not exist
 * until something is written. The last test runs the preferences peer through env with
 * XDG_CONFIG_HOME set to this test's private config folder, so the peer reads the same file.
 */
#include "CatalogueTestSupport.h"
#include "CommandResult.h"
#include "Defaults.h"
#include "UserDefaultsExtension.h"

#include <QFileInfo>

#include <functional>

// Where the build put the preferences peer program (defined in a source the build makes).
extern const char* const cinebrookPreferencesPeer;

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::plist::Value;

// One registered key and the value it must read on a fresh start.
struct DefaultCase {
    const char* key;
    Value value;
};

void PrintTo(const DefaultCase& c, std::ostream* out) { *out << c.key; }

class RegisteredDefaultTest : public FreshUserTest, public ::testing::WithParamInterface<DefaultCase> {};

// A registered default is readable but is neither a user value nor written to a file. After the
// user sets 7, reads give 7 while registeredValue still gives the default.
TEST_P(RegisteredDefaultTest, ReadsItsDefaultUntilTheUserChangesIt) {
    const QString key = QString::fromLatin1(GetParam().key);
    EXPECT_EQ(prefs::preferences().value(GetParam().key), GetParam().value);
    EXPECT_TRUE(prefs::preferences().userValue(GetParam().key).isNull());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(prefs::preferences().path().string())))
        << "registering must write nothing";

    prefs::setDefaultIntValue(7, key);
    EXPECT_EQ(prefs::defaultIntValue(key), 7);
    EXPECT_EQ(prefs::preferences().registeredValue(GetParam().key), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegisteredDefaultTest,
    ::testing::Values(DefaultCase{"optAppName", "Cinebrook"}, DefaultCase{"optMaxResults", 30},
                      DefaultCase{"optMaxResultsType", 3}, DefaultCase{"optTabViewMainIndex", 0},
                      DefaultCase{"optAutoPlay", true}, DefaultCase{"optPlayRepeat", 0},
                      DefaultCase{"optPlayInterval", 2.0}, DefaultCase{"optPlayVolume", 0.5},
                      DefaultCase{"optSkipIntervalNo", 1}, DefaultCase{"optMovieKeepAspect", true},
                      DefaultCase{"optShowMenuIcon", true}, DefaultCase{"optShowAlertBeforeChange", true},
                      DefaultCase{"optShowAlertAddToPlaylist", true}, DefaultCase{"optSearchIncremental", true},
                      DefaultCase{"optImportCopyProtectedVideo", true}, DefaultCase{"optGalleryAutoClose", true},
                      DefaultCase{"optChapterAutoClose", false}, DefaultCase{"optChapterAutoIntervalSec", 15},
                      DefaultCase{"optFontSizeList", 12.0}, DefaultCase{"optThumbsSize", 1},
                      DefaultCase{"optThumbsFrameType", 0}, DefaultCase{"optThumbsFrameSecNo", 1},
                      DefaultCase{"optMainRowHeight", 64.0}, DefaultCase{"optMainMatrixCellScale", 5.0},
                      DefaultCase{"optWindowThemeNo", 0}));

// Keys without a registered default read as an empty string, 0, 0.0, NO and no array.
TEST_F(FreshUserTest, KeysWithoutDefaultReadAsEmptyZeroOrNo) {
    for (const char* key : {"optUniqueNoForFlist", "optUniqueNoForPlist", "optPlayRate", "stateTableColumnFilelist"}) {
        const QString name = QString::fromLatin1(key);
        EXPECT_EQ(prefs::defaultStringValue(name), QString()) << key;
        EXPECT_EQ(prefs::defaultIntValue(name), 0) << key;
        EXPECT_EQ(prefs::defaultFloatValue(name), 0.0f) << key;
        EXPECT_FALSE(prefs::defaultBoolValue(name)) << key;
        EXPECT_EQ(prefs::defaultArrayValue(name), std::nullopt) << key;
    }
}

// An empty key stores nothing, and a key now holding another type reads as no array rather than
// being converted.
TEST_F(FreshUserTest, ArraysAreStoredUnlessTheKeyIsEmpty) {
    prefs::setDefaultArrayValue({"a", 2}, QString());
    EXPECT_TRUE(prefs::preferences().userValues().empty());
    prefs::setDefaultArrayValue({"a", 2}, QStringLiteral("someList"));
    EXPECT_EQ(prefs::defaultArrayValue(QStringLiteral("someList")), (platform::plist::Array{"a", 2}));
    prefs::setDefaultIntValue(3, QStringLiteral("someList"));
    EXPECT_EQ(prefs::defaultArrayValue(QStringLiteral("someList")), std::nullopt) << "not an array any more";
}

// One derived-setting row: an optional key with the raw value to store, the getter, and the value
// it must give.
struct DerivedCase {
    const char* name;
    const char* key;  // nullptr: the registered defaults alone
    Value stored;
    std::function<double()> derived;
    double expected;
};

void PrintTo(const DerivedCase& c, std::ostream* out) { *out << c.name; }

class DerivedValueTest : public FreshUserTest, public ::testing::WithParamInterface<DerivedCase> {};

// Stores the raw value through preferences() before calling the getter; rows without a key check
// the registered defaults.
TEST_P(DerivedValueTest, FollowsItsSetting) {
    if (GetParam().key) prefs::preferences().setValue(GetParam().key, GetParam().stored);
    EXPECT_DOUBLE_EQ(GetParam().derived(), GetParam().expected);
}

// Returns the width when the thumbnail size is square and -1 otherwise, so one number checks both
// sides.
double thumbsEdge() { return prefs::defaultThumbsSize().width() == prefs::defaultThumbsSize().height() ? prefs::defaultThumbsSize().width() : -1; }

// Results type 3 (the registered default) gives 50, 1 gives 10, 4 gives 100, and 5, "all", gives
// 0. Thumbs choices 0, 1 and 2 give 100, 150 and 200. Frame choices 0, 1 and 3 give 1, 5 and 30
// seconds. Skip choices 0, 1 and 5 give 1, 5 and 60, and 9 falls back to 5. Cell scale 5 gives 125
// and 10 gives 200. Chapter size is packed as width*1000 + height, so 100100 means 100 by 100.
INSTANTIATE_TEST_SUITE_P(
    Table, DerivedValueTest,
    ::testing::Values(
        DerivedCase{"fresh max results", nullptr, {}, [] { return prefs::defaultMaxResults(); }, 50},
        DerivedCase{"max results 1", "optMaxResultsType", 1, [] { return prefs::defaultMaxResults(); }, 10},
        DerivedCase{"max results 4", "optMaxResultsType", 4, [] { return prefs::defaultMaxResults(); }, 100},
        DerivedCase{"max results 5 is all", "optMaxResultsType", 5, [] { return prefs::defaultMaxResults(); }, 0},
        DerivedCase{"fresh thumbs size", nullptr, {}, thumbsEdge, 150},
        DerivedCase{"thumbs size 0", "optThumbsSize", 0, thumbsEdge, 100},
        DerivedCase{"thumbs size 2", "optThumbsSize", 2, thumbsEdge, 200},
        DerivedCase{"fresh frame second", nullptr, {}, [] { return prefs::defaultThumbsFrameSec(); }, 5},
        DerivedCase{"frame second 3", "optThumbsFrameSecNo", 3, [] { return prefs::defaultThumbsFrameSec(); }, 30},
        DerivedCase{"frame second 0", "optThumbsFrameSecNo", 0, [] { return prefs::defaultThumbsFrameSec(); }, 1},
        DerivedCase{"fresh skip", nullptr, {}, [] { return prefs::defaultSkipInterval(); }, 5},
        DerivedCase{"skip 0", "optSkipIntervalNo", 0, [] { return prefs::defaultSkipInterval(); }, 1},
        DerivedCase{"skip 5", "optSkipIntervalNo", 5, [] { return prefs::defaultSkipInterval(); }, 60},
        DerivedCase{"skip 9", "optSkipIntervalNo", 9, [] { return prefs::defaultSkipInterval(); }, 5},
        DerivedCase{"fresh cell size", nullptr, {}, [] { return prefs::defaultMainMatrixCellSize(); }, 125},
        DerivedCase{"cell size 10", "optMainMatrixCellScale", 10.0, [] { return prefs::defaultMainMatrixCellSize(); }, 200},
        DerivedCase{"chapter size", nullptr, {}, [] { return prefs::defaultChapterSize().width() * 1000 + prefs::defaultChapterSize().height(); }, 100100},
        DerivedCase{"fresh volume", nullptr, {}, [] { return prefs::defaultPlayVolume(); }, 0.5},
        DerivedCase{"fresh interval", nullptr, {}, [] { return prefs::defaultPlayInterval(); }, 2}),
    [](const ::testing::TestParamInfo<DerivedCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so blanks become
        // "_".
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

// An empty stored name falls back to "Cinebrook", and a non-empty one is used as is.
TEST_F(FreshUserTest, AppNameFallsBackWhenEmpty) {
    EXPECT_EQ(prefs::defaultAppName(), QStringLiteral("Cinebrook"));
    prefs::setDefaultStringValue(QString(), QStringLiteral("optAppName"));
    EXPECT_EQ(prefs::defaultAppName(), QStringLiteral("Cinebrook"));
    prefs::setDefaultStringValue(QStringLiteral("Films"), QStringLiteral("optAppName"));
    EXPECT_EQ(prefs::defaultAppName(), QStringLiteral("Films"));
}

TEST_F(FreshUserTest, StoreFolderIsCinebrookInTheDataFolder) {
    EXPECT_EQ(prefs::getAppSupportFolderPath(), privateDataFolder() + QStringLiteral("/Cinebrook"));
}

// env changes only XDG_CONFIG_HOME for the peer. A non-zero exit fails the test with the peer's
// output in the message.
std::string readInAnotherProcess(const char* type, const char* key) {
    auto result = platform::testpeers::runCommand(
        {"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(), cinebrookPreferencesPeer, type, key});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    return result.output;
}

// Values written here must be visible at once to a new process in all four types. The float reads
// as "0.25" and "2" without trailing zeros, and the string comes back as UTF-8. optPlayInterval is
// never written, so the peer's own registered default supplies 2.
TEST_F(FreshUserTest, AnotherProcessReadsWhatWasJustWritten) {
    prefs::setDefaultIntValue(2, QStringLiteral("optPlayRepeat"));
    prefs::setDefaultFloatValue(0.25f, QStringLiteral("optPlayVolume"));
    prefs::setDefaultStringValue(QString::fromUtf8("Kino \xc3\xa9t\xc3\xa9"), QStringLiteral("optAppName"));
    prefs::setDefaultBoolValue(false, QStringLiteral("optAutoPlay"));

    EXPECT_EQ(readInAnotherProcess("int", "optPlayRepeat"), "2\n");
    EXPECT_EQ(readInAnotherProcess("float", "optPlayVolume"), "0.25\n");
    EXPECT_EQ(readInAnotherProcess("string", "optAppName"), "Kino \xc3\xa9t\xc3\xa9\n");
    EXPECT_EQ(readInAnotherProcess("bool", "optAutoPlay"), "NO\n");
    EXPECT_EQ(readInAnotherProcess("float", "optPlayInterval"), "2\n") << "a registered default, never written";
}

}  // namespace
}  // namespace cinebrook::testing
