/*
 * Tests the thumbnail store: where thumbnails live, how posters are fitted into the size chosen in
 * the preferences and written as interlaced PNGs, and how bad input, unusable folders and damaged
 * identifiers are refused. Each ThumbsTest starts as a fresh user with the store folder made but
 * no thumbs folder. Scripted alerts record every dialog shown. Further tests check the placeholder
 * pictures shown for missing thumbnails and how sound records are recognised.
 */
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "ManagedObject.h"
#include "NotificationCenter.h"
#include "PictureFolderSupport.h"
#include "ScriptedAlertPresenter.h"
#include "TestMovies.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace cinebrook::testing {
namespace {

namespace thumbs = thumbsExtension_;

class ThumbsTest : public FreshUserTest {
protected:
    // Only the store folder is made; the thumbs folder is left for the code under test to create
    // or refuse.
    void SetUp() override {
        FreshUserTest::SetUp();
        QDir().mkpath(storeFolder());
    }
    static QString thumbsFolder() { return storeFolder() + "/thumbs"; }
    // Writes a non-picture file to block a path. A failed ASSERT here returns only from this
    // helper.
    static void writeFile(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }

    ScriptedAlertPresenter alerts_;
};

TEST_F(ThumbsTest, PathsAreNamedAfterTheIdentifierInsideThumbs) {
    EXPECT_EQ(thumbs::getThumbsFolderPath(), thumbsFolder());
    EXPECT_EQ(thumbs::getThumbsImagePath("00000042"), thumbsFolder() + "/00000042.png");
    // An empty identifier names no file at all, not even the folder itself.
    EXPECT_EQ(thumbs::getThumbsImagePath(""), "");
}

struct ThumbnailCase {
    const char* movie;
    int thumbsSizeChoice;  // "optThumbsSize": 0 -> 100, 1 -> 150, 2 -> 200
    QSize stored;
};

void PrintTo(const ThumbnailCase& c, std::ostream* out) { *out << c.movie << " in box " << c.thumbsSizeChoice; }

class ThumbnailSize : public ThumbsTest, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(ThumbnailSize, FitsTheBoxOfThePreferencesAndIsInterlaced) {
    const ThumbnailCase& c = GetParam();
    userDefaultsExtension_::setDefaultIntValue(c.thumbsSizeChoice, "optThumbsSize");
    const QImage poster = movieFrameImage(testMovie(c.movie), 0);
    ASSERT_FALSE(poster.isNull());

    // With true and no thumbs folder yet, the call still succeeds. Compare the failing call with
    // false further down.
    ASSERT_TRUE(thumbs::createThumbsImage(poster, "00000007", true, &alerts_));

    const QString path = thumbsFolder() + "/00000007.png";
    // Stored sizes are whole pixels: 1920x1080 in the 150 box fits to 150x84.375 and is stored as
    // 150x84.
    EXPECT_EQ(QImage(path).size(), c.stored);
    EXPECT_EQ(pngInterlaceMethod(path), 1);
}

// In the 200 box rotated.mp4 is expected at 120x160, short of the box on both sides.
INSTANTIATE_TEST_SUITE_P(Movies, ThumbnailSize,
                         ::testing::Values(ThumbnailCase{"long-gop-1080p.mp4", 1, {150, 84}},
                                           ThumbnailCase{"clip.webm", 0, {100, 75}},
                                           ThumbnailCase{"clip.ogv", 2, {200, 150}},
                                           ThumbnailCase{"anamorphic.mp4", 1, {150, 56}},
                                           ThumbnailCase{"rotated.mp4", 0, {75, 100}},
                                           ThumbnailCase{"rotated.mp4", 2, {120, 160}}));

TEST_F(ThumbsTest, ANewThumbnailReplacesTheOld) {
    // The first write, with true, makes the thumbs folder; the second, with false, reuses it.
    ASSERT_TRUE(thumbs::createThumbsImage(QImage(120, 90, QImage::Format_RGB888), "00000001", true, nullptr));
    ASSERT_TRUE(thumbs::createThumbsImage(QImage(60, 90, QImage::Format_RGB888), "00000001", false, nullptr));

    EXPECT_EQ(QImage(thumbsFolder() + "/00000001.png").size(), QSize(60, 90));
    // Only one file remains, hidden ones included, so the replacement leaves no temporary copy.
    EXPECT_EQ(QDir(thumbsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"00000001.png"});
}

TEST_F(ThumbsTest, AFailedWriteAnswersFalseWithoutAMessage) {
    // With false and no thumbs folder yet, the call fails quietly: no alert is shown and no folder
    // is made.
    EXPECT_FALSE(thumbs::createThumbsImage(QImage(8, 8, QImage::Format_RGB888), "00000001", false, &alerts_));

    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(thumbsFolder()));
}

struct RefusalCase {
    const char* name;
    QImage image;
    QString uniqueId;
    QString message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusedThumbnail : public ThumbsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedThumbnail, AlertsOnlyWhenAsked) {
    // One scripted answer, so one alert can be answered.
    alerts_.script({1000});
    EXPECT_FALSE(thumbs::createThumbsImage(GetParam().image, GetParam().uniqueId, true, &alerts_));
    // The same refusal without a presenter shows nothing, so exactly one alert is recorded below.
    EXPECT_FALSE(thumbs::createThumbsImage(GetParam().image, GetParam().uniqueId, true, nullptr));

    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, GetParam().message);
    EXPECT_EQ(alerts_.shown()[0].informativeText, "");
    EXPECT_EQ(alerts_.shown()[0].buttonTitles, QStringList{"Cancel"});
    EXPECT_FALSE(QFileInfo::exists(thumbsFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedThumbnail,
    ::testing::Values(RefusalCase{"NoImage", QImage(), "00000001", "Image is null."},
                      RefusalCase{"NoIdentifier", QImage(8, 8, QImage::Format_RGB888), "", "UniqueId is null."}),
    [](const auto& info) { return std::string(info.param.name); });

// Ways the thumbs folder can be blocked: the store folder is missing, a plain file stands in its
// place, or a plain file named thumbs sits inside it.
enum class Obstacle { NoStoreFolder, StoreFolderIsAFile, FileNamedThumbs };

struct FolderCase {
    const char* name;
    Obstacle obstacle;
    QString message;
    QString checkedPath;  // below the store folder's parent
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class UnusableFolder : public ThumbsTest, public ::testing::WithParamInterface<FolderCase> {
protected:
    void SetUp() override {
        ThumbsTest::SetUp();
        switch (GetParam().obstacle) {
        case Obstacle::NoStoreFolder: QDir(storeFolder()).removeRecursively(); break;
        case Obstacle::StoreFolderIsAFile:
            QDir(storeFolder()).removeRecursively();
            writeFile(storeFolder());
            break;
        case Obstacle::FileNamedThumbs: writeFile(thumbsFolder()); break;
        }
    }
    // For StoreFolderIsAFile this removes the file standing in for the store folder. Where that
    // path is a folder or is missing, the call changes nothing.
    void TearDown() override { QFile::remove(storeFolder()); }
};

TEST_P(UnusableFolder, IsReportedWithItsPathAndNeverMade) {
    int dialogNotices = 0;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // The dialog notice must arrive before the alert is recorded, so the alert list is still empty
    // inside the observer.
    const auto token = centre.addObserver("windowDialogDidOpened", nullptr, [&](const auto&) {
        EXPECT_TRUE(alerts_.shown().empty());
        ++dialogNotices;
    });
    alerts_.script({1000});

    EXPECT_FALSE(thumbs::createThumbsImage(QImage(8, 8, QImage::Format_RGB888), "00000001", true, &alerts_));
    // A second failing check without a presenter must add neither an alert nor a dialog notice.
    EXPECT_FALSE(thumbs::checkAndCreateThumbsFolder(nullptr));
    centre.removeObserver(token);

    ASSERT_EQ(alerts_.shown().size(), 1u);
    const Alert& alert = alerts_.shown()[0];
    EXPECT_EQ(alert.messageText, GetParam().message);
    // The informative text names the path that failed: the store folder in the first two cases and
    // the thumbs path in the third.
    EXPECT_EQ(alert.informativeText, QString("Please check \"%1\"").arg(privateDataFolder() + GetParam().checkedPath));
    EXPECT_EQ(alert.iconName, "icon_alert");
    EXPECT_EQ(dialogNotices, 1);
    EXPECT_FALSE(QFileInfo(thumbsFolder()).isDir());
    // Failures must neither create nor remove the store folder; it exists afterwards only where it
    // existed before.
    EXPECT_EQ(QFileInfo::exists(storeFolder()), GetParam().obstacle != Obstacle::NoStoreFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFolder,
    ::testing::Values(
        FolderCase{"NoStoreFolder", Obstacle::NoStoreFolder, "Application support folder is not available.", "/Cinebrook"},
        FolderCase{"StoreFolderIsAFile", Obstacle::StoreFolderIsAFile, "Application support folder is not available.", "/Cinebrook"},
        FolderCase{"FileNamedThumbs", Obstacle::FileNamedThumbs, "Thumbs folder is not available.", "/Cinebrook/thumbs"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbsTest, RemovingLeavesAFolderStandingInTheWay) {
    // Makes the thumbs folder, so the later write with false can succeed.
    ASSERT_TRUE(thumbs::checkAndCreateThumbsFolder(nullptr));
    QDir().mkdir(thumbsFolder() + "/00000003.png");
    ASSERT_TRUE(thumbs::createThumbsImage(QImage(8, 8, QImage::Format_RGB888), "00000002", false, nullptr));

    // Removing a thumbnail that never existed counts as success. A folder at the thumbnail's path
    // is left standing and reported as a failure, and an empty identifier fails.
    EXPECT_TRUE(thumbs::removeThumbsImage("00000001"));  // never had one
    EXPECT_TRUE(thumbs::removeThumbsImage("00000002"));
    EXPECT_FALSE(thumbs::removeThumbsImage("00000003"));
    EXPECT_FALSE(thumbs::removeThumbsImage(""));

    EXPECT_FALSE(QFileInfo::exists(thumbsFolder() + "/00000002.png"));
    EXPECT_TRUE(QFileInfo(thumbsFolder() + "/00000003.png").isDir());
}

// Identifiers come from the store file, which may be damaged or edited by hand.
class DamagedIdentifier : public ThumbsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedIdentifier, NamesNoFileAndTouchesNothing) {
    ASSERT_TRUE(thumbs::checkAndCreateThumbsFolder(nullptr));
    // Bait files in both folders: "../victim" and "00000001/../../victim" would both name
    // storeFolder/victim.png, and "victim" would name thumbs/victim.png.
    writeFile(storeFolder() + "/victim.png");
    writeFile(thumbsFolder() + "/victim.png");
    const QString identifier = QString::fromUtf8(GetParam());

    EXPECT_EQ(thumbs::getThumbsImagePath(identifier), "");
    EXPECT_FALSE(thumbs::createThumbsImage(QImage(8, 8, QImage::Format_RGB888), identifier, true, nullptr));
    EXPECT_FALSE(thumbs::removeThumbsImage(identifier));

    EXPECT_TRUE(QFileInfo::exists(storeFolder() + "/victim.png"));
    EXPECT_TRUE(QFileInfo::exists(thumbsFolder() + "/victim.png"));
    // No new file may appear either, so the refused write left nothing behind.
    EXPECT_EQ(QDir(thumbsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"victim.png"});
}

// Besides path tricks, the list holds a space, a sign and non-ASCII digits, each of which must be
// refused as an identifier.
INSTANTIATE_TEST_SUITE_P(Texts, DamagedIdentifier,
                         ::testing::Values("../victim", "victim", "00000001/../../victim", "/tmp/x", "0000 0001", "+1",
                                           "\xd9\xa1\xd9\xa2"));  // Arabic-Indic digits

TEST_F(ThumbsTest, ShowsTheThumbnailFileOrAPlaceholder) {
    ASSERT_TRUE(thumbs::createThumbsImage(QImage(150, 84, QImage::Format_RGB888), "00000001", true, nullptr));
    // A folder, a named pipe and a missing file each stand where a thumbnail could be, and all
    // three must give the placeholder.
    QDir().mkdir(thumbsFolder() + "/00000002.png");
    ::mkfifo((thumbsFolder() + "/00000003.png").toLocal8Bit().constData(), 0600);
    const QString sound = ":/images/image_sound.png";
    const QString noImage = ":/images/image_noimage.png";

    for (bool isSound : {false, true}) {
        // A real thumbnail is given back as its own path whether or not the record is sound.
        EXPECT_EQ(pictureFolderSupport::imageFileOrPlaceholder(thumbs::getThumbsImagePath("00000001"), isSound),
                  thumbsFolder() + "/00000001.png");
        for (const char* without : {"00000002", "00000003", "00000004"})
            EXPECT_EQ(pictureFolderSupport::imageFileOrPlaceholder(thumbs::getThumbsImagePath(without), isSound),
                      isSound ? sound : noImage)
                << without;
    }
    // The placeholders are pictures the program carries, not names of missing files.
    EXPECT_FALSE(QImage(sound).isNull());
    EXPECT_FALSE(QImage(noImage).isNull());
    // The icon loaded from the thumbnail keeps its 150x84 size.
    EXPECT_EQ(thumbs::getThumbsImage(thumbs::getThumbsImagePath("00000001"), false).pixmap(QSize(150, 84)).size(),
              QSize(150, 84));
}

struct SoundCase {
    int playTime;
    bool hasImage;
    bool isSound;
};

void PrintTo(const SoundCase& c, std::ostream* out) {
    *out << "playTime " << c.playTime << (c.hasImage ? " with" : " without") << " picture";
}

// Needs only a fresh user and a record, not the store folder that ThumbsTest makes.
class SoundRecord : public FreshUserTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundRecord, HasADurationAndNoPicture) {
    ScriptedAlertPresenter alerts;
    Cinebrook_AppDelegate delegate(alerts);
    auto record = delegate.managedObjectContext()->insertObject(u"filelist");
    record->setValue(u"playTime", GetParam().playTime);
    record->setValue(u"hasImage", GetParam().hasImage);

    // A record is sound when it has a play time above zero and no picture: 3 or 1 seconds without
    // a picture count as sound, while 0 seconds or any picture do not.
    EXPECT_EQ(thumbs::isSoundRecord(*record), GetParam().isSound);
}

INSTANTIATE_TEST_SUITE_P(Records, SoundRecord,
                         ::testing::Values(SoundCase{0, false, false}, SoundCase{3, false, true}, SoundCase{1, false, true},
                                           SoundCase{3, true, false}, SoundCase{0, true, false}));

}  // namespace
}  // namespace cinebrook::testing
