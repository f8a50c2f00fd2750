/*
 * Checks the chapter-picture helpers: building paths under
 * storeFolder()/chapters/<item>/<second>.png, writing shrunk pictures, making and removing item
 * folders, and editing the colon-separated chapterSet text on a filelist record. Each ChapterTest
 * starts from a fresh user with the store folder already made, and compares every path against
 * home(). A test that expects an alert first scripts alerts_ with one button answer per alert,
 * then reads back what was shown. A parameterised suite passes damaged identifiers to every path,
 * create and remove function and checks that nothing outside an item folder is touched.
 */
#include "CatalogueTestSupport.h"
#include "ChapterExtension.h"
#include "Cinebrook_AppDelegate.h"
#include "ManagedObject.h"
#include "ScriptedAlertPresenter.h"
#include "TestMovies.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

namespace cinebrook::testing {
namespace {

namespace chapters = chapterExtension_;

class ChapterTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        // The chapter functions do not make the store folder themselves
        // (TheStoreFolderIsNeverMadeHere checks the alert when it is missing), so the fixture
        // makes it before each test.
        QDir().mkpath(storeFolder());
    }
    // The chapter root that every path assertion is compared against; nothing here creates it.
    static QString home() { return storeFolder() + "/chapters"; }
    // Writes a small regular file, used to block a folder name or to sit where the store file is.
    // ASSERT_TRUE in a void helper only returns from the helper, so a failed open fails the test
    // without stopping the caller.
    static void writeFile(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }

    // Answers each modal alert from its script and records what was shown, so tests can compare
    // messages and informative texts afterwards.
    ScriptedAlertPresenter alerts_;
};

// An empty identifier or an empty second gives an empty path, not a path that stops at the chapter
// root or at an item folder.
TEST_F(ChapterTest, PathsNestItemFolderAndSecond) {
    EXPECT_EQ(chapters::getChapterHomePath(), home());
    EXPECT_EQ(chapters::getChapterFolderPath("00000042"), home() + "/00000042");
    EXPECT_EQ(chapters::getChapterImagePath("00000042", "3600"), home() + "/00000042/3600.png");
    EXPECT_EQ(chapters::getChapterFolderPath(""), "");
    EXPECT_EQ(chapters::getChapterImagePath("", "15"), "");
    EXPECT_EQ(chapters::getChapterImagePath("00000042", ""), "");
}

// A time in the fixture movie paired with the colour expected at that time.
struct PictureCase {
    double second;
    QColor colour;
};

// The colour-steps movie shows red, lime, blue and white for one second each, all from one
// key frame: each chapter picture must show its own second.
TEST_F(ChapterTest, PicturesShowTheFrameOfTheirSecondShrunkIntoTheBox) {
    // 1.5 and 3.5 fall in the middle of a second, so the frame has to be decoded past the movie's
    // single key frame rather than taken from it.
    const PictureCase cases[] = {{0, Qt::red}, {1.5, QColor(0, 255, 0)}, {2, Qt::blue}, {3.5, Qt::white}};
    for (const PictureCase& c : cases) {
        // The cast truncates, so 1.5 is stored as chapter "1" and 3.5 as chapter "3".
        const QString chapterId = QString::number(static_cast<int>(c.second));
        const QImage frame = movieFrameImage(testMovie("colour-steps.mp4"), c.second);
        ASSERT_EQ(frame.size(), QSize(160, 120));

        // The frame is written as the picture of item 00000005 at that second; alerts_ has no
        // script, because no alert is expected.
        ASSERT_TRUE(chapters::createChapterImage(frame, "00000005", chapterId, true, &alerts_));

        const QString path = home() + "/00000005/" + chapterId + ".png";
        const QImage stored(path);
        // 160x120 shrinks with its aspect kept: the width goes to 100 and the height to 120 × 100
        // / 160 = 75.
        EXPECT_EQ(stored.size(), QSize(100, 75)) << chapterId.toStdString();
        // In the PNG header an interlace method of 1 means Adam7, so stored pictures are
        // interlaced.
        EXPECT_EQ(pngInterlaceMethod(path), 1);
        // (50, 37) is the centre of a 100x75 picture (75 / 2 truncates to 37).
        const QColor centre = stored.pixelColor(50, 37);
        // A tolerance of 12 per channel allows for loss from decoding and scaling.
        EXPECT_NEAR(centre.red(), c.colour.red(), 12) << chapterId.toStdString();
        EXPECT_NEAR(centre.green(), c.colour.green(), 12) << chapterId.toStdString();
        EXPECT_NEAR(centre.blue(), c.colour.blue(), 12) << chapterId.toStdString();
    }
}

// An 80x60 image already fits the box and is stored without being enlarged. A null presenter is
// accepted when nothing fails.
TEST_F(ChapterTest, ASmallPictureKeepsItsSize) {
    ASSERT_TRUE(chapters::createChapterImage(QImage(80, 60, QImage::Format_RGB888), "00000005", "0", true, nullptr));
    EXPECT_EQ(QImage(home() + "/00000005/0.png").size(), QSize(80, 60));
}

// A plain file at an item folder's path makes creating fail with one alert, and makes removal fail
// without an alert. The file is left in place.
TEST_F(ChapterTest, AFileNamedLikeTheItemFolderBlocksTheItem) {
    // Making the chapter root first ensures the failure comes from the item level, not from the
    // root.
    ASSERT_TRUE(chapters::checkAndCreateChapterFolder("00000001", nullptr));
    writeFile(home() + "/00000009");
    // Only one answer is scripted: the removal below takes no presenter, so only
    // createChapterImage can alert.
    alerts_.script({1000});

    EXPECT_FALSE(chapters::createChapterImage(QImage(8, 8, QImage::Format_RGB888), "00000009", "15", true, &alerts_));
    EXPECT_FALSE(chapters::removeChapterFolder("00000009"));

    ASSERT_EQ(alerts_.shownMessages(), QStringList{"Chapter folder is not available."});
    // The informative text names the exact path that blocks the item, not the chapter root.
    EXPECT_EQ(alerts_.shown()[0].informativeText, "Please check \"" + home() + "/00000009\"");
    EXPECT_TRUE(QFileInfo(home() + "/00000009").isFile());
}

// When the chapter root itself is a file, the alert names the root path.
TEST_F(ChapterTest, AFileNamedChaptersIsReportedByItsPath) {
    writeFile(home());
    alerts_.script({1000});

    EXPECT_FALSE(chapters::checkAndCreateChapterFolder("00000001", &alerts_));

    ASSERT_EQ(alerts_.shownMessages(), QStringList{"Chapter folder is not available."});
    EXPECT_EQ(alerts_.shown()[0].informativeText, "Please check \"" + home() + "\"");
}

// With the store folder gone, creating a picture alerts about the store folder and does not
// recreate it.
TEST_F(ChapterTest, TheStoreFolderIsNeverMadeHere) {
    QDir(storeFolder()).removeRecursively();
    alerts_.script({1000});

    EXPECT_FALSE(chapters::createChapterImage(QImage(8, 8, QImage::Format_RGB888), "00000001", "0", true, &alerts_));

    ASSERT_EQ(alerts_.shownMessages(), QStringList{"Application support folder is not available."});
    EXPECT_EQ(alerts_.shown()[0].informativeText, "Please check \"" + storeFolder() + "\"");
    EXPECT_FALSE(QFileInfo::exists(storeFolder()));
}

// Two alerts are scripted for the first two calls. The third call fails for the same reasons but
// passes no presenter, so it shows nothing.
TEST_F(ChapterTest, MissingImageOrIdentifierAlertsOnlyWhenAsked) {
    alerts_.script({1000, 1000});

    EXPECT_FALSE(chapters::createChapterImage(QImage(), "00000001", "0", true, &alerts_));
    EXPECT_FALSE(chapters::createChapterImage(QImage(8, 8, QImage::Format_RGB888), "", "0", true, &alerts_));
    EXPECT_FALSE(chapters::createChapterImage(QImage(), "", "0", true, nullptr));

    // The image is checked in the first call and the identifier in the second, so the messages
    // appear in call order.
    EXPECT_EQ(alerts_.shownMessages(), (QStringList{"Image is null.", "UniqueId is null."}));
    // Failing the input checks leaves no chapter root behind.
    EXPECT_FALSE(QFileInfo::exists(home()));
}

// Removing a folder or picture that does not exist counts as success. A folder standing at a
// picture's path is not deleted, and removal reports failure.
TEST_F(ChapterTest, RemovingWhatIsAlreadyGoneSucceeds) {
    EXPECT_TRUE(chapters::removeChapterFolder("00000001"));
    ASSERT_TRUE(chapters::checkAndCreateChapterFolder("00000001", nullptr));
    EXPECT_TRUE(chapters::removeChapterImage("00000001", "15"));
    QDir().mkdir(home() + "/00000001/30.png");
    EXPECT_FALSE(chapters::removeChapterImage("00000001", "30"));
    EXPECT_TRUE(QFileInfo(home() + "/00000001/30.png").isDir());
}

// A folder of chapter pictures is the item's to delete, nothing beyond it: identifiers come
// from the store file, which may be damaged, and a link may stand in the folder's place.
class DamagedChapterIdentifier : public ChapterTest, public ::testing::WithParamInterface<const char*> {};

// Starts from one real picture plus a file named like the store file, which a relative identifier
// such as ".." from the chapter root would reach.
TEST_P(DamagedChapterIdentifier, RemovesNothingOutsideTheItemFolder) {
    ASSERT_TRUE(chapters::createChapterImage(QImage(8, 8, QImage::Format_RGB888), "00000001", "15", true, nullptr));
    writeFile(storeFolder() + "/Cinebrook.xml");
    const QString damaged = QString::fromUtf8(GetParam());

    // Every path builder returns an empty path, and every remove or create call below returns
    // false, for each damaged text.
    EXPECT_EQ(chapters::getChapterFolderPath(damaged), "");
    EXPECT_EQ(chapters::getChapterImagePath(damaged, "15"), "");
    EXPECT_EQ(chapters::getChapterImagePath("00000001", damaged), "");
    EXPECT_FALSE(chapters::removeChapterFolder(damaged));
    EXPECT_FALSE(chapters::removeChapterImage(damaged, "15"));
    EXPECT_FALSE(chapters::removeChapterImage("00000001", damaged));
    EXPECT_FALSE(chapters::checkAndCreateChapterFolder(damaged, nullptr));

    EXPECT_TRUE(QFileInfo::exists(storeFolder() + "/Cinebrook.xml"));
    EXPECT_TRUE(QFileInfo::exists(home() + "/00000001/15.png"));
    // Hidden entries are listed too, so this also shows that no dot-named entry was made under the
    // chapter root.
    EXPECT_EQ(QDir(home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"00000001"});
}

// Each value mixes relative parts, a nested path, the root, a sign, a leading space, a file suffix
// or non-ASCII digits, and each is refused by every function in the test.
INSTANTIATE_TEST_SUITE_P(Texts, DamagedChapterIdentifier,
                         ::testing::Values("..", ".", "../..", "00000001/..", "00000001/15", "/", "-1", " 15", "15.png",
                                           "\xd9\xa1\xd9\xa5"));  // Arabic-Indic digits

// A link standing in for an item folder is removed as a link, and a link inside an item folder
// goes with that folder. Neither removal reaches the files in the target folder.
TEST_F(ChapterTest, ALinkInPlaceOfAnItemFolderIsRemovedAloneNotItsTarget) {
    const QString elsewhere = storeFolder() + "/elsewhere";
    QDir().mkpath(elsewhere);
    writeFile(elsewhere + "/precious.png");
    ASSERT_TRUE(chapters::checkAndCreateChapterFolder("00000001", nullptr));
    ASSERT_TRUE(QFile::link(elsewhere, home() + "/00000002"));
    ASSERT_TRUE(QFile::link(elsewhere, home() + "/00000001/15.png"));

    EXPECT_TRUE(chapters::removeChapterFolder("00000002"));
    EXPECT_TRUE(chapters::removeChapterFolder("00000001"));

    EXPECT_TRUE(QFileInfo::exists(elsewhere + "/precious.png"));
    // The link itself is gone from the item's name.
    EXPECT_FALSE(QFileInfo(home() + "/00000002").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(home() + "/00000001"));
}

// The chapter window's sequence: pictures for two chapters, each removed with its time, and
// the folder going with the last.
TEST_F(ChapterTest, RemovingTheLastChapterRemovesTheItemFolder) {
    // The delegate supplies the managed object context, and the record is a plain filelist object
    // in it.
    Cinebrook_AppDelegate delegate(alerts_);
    auto record = delegate.managedObjectContext()->insertObject(u"filelist");
    for (const QString& chapterId : {QString("0"), QString("15")}) {
        // Each second is added to the record's chapterSet text before its picture is written.
        chapters::updateChapterSet(chapterId, *record);
        ASSERT_TRUE(chapters::createChapterImage(QImage(8, 8, QImage::Format_RGB888), "00000003", chapterId, true, nullptr));
    }

    // removeChapterSet returns how many pieces remain: "0:15" without "15" leaves 1.
    ASSERT_EQ(chapters::removeChapterSet("15", *record), 1);
    EXPECT_TRUE(chapters::removeChapterImage("00000003", "15"));
    EXPECT_EQ(QDir(home() + "/00000003").entryList(QDir::Files), QStringList{"0.png"});
    // A count of 0 is the point at which the item folder itself is removed.
    ASSERT_EQ(chapters::removeChapterSet("0", *record), 0);
    EXPECT_TRUE(chapters::removeChapterFolder("00000003"));

    EXPECT_EQ(record->stringValue(u"chapterSet"), "");
    EXPECT_FALSE(QFileInfo::exists(home() + "/00000003"));
    // Removing the last item folder keeps the chapter root.
    EXPECT_TRUE(QFileInfo(home()).isDir());
}

// Chooses between updateChapterSet and removeChapterSet for a case.
enum class Change { Add, Remove };

// Table row for one chapterSet edit: the text stored before, the edit, and the expected text,
// count and parsed list afterwards.
struct ChapterSetCase {
    const char* name;
    std::optional<QString> stored;  // none: the attribute is unset
    Change change;
    QString chapterId;
    std::optional<QString> written;  // none: the record is left untouched
    // The value returned: the number of colon pieces in the text after the edit, counting empty
    // pieces.
    int count;
    // What createChapterSets reads back from the resulting text.
    QList<int> readBack;
};

// Gives gtest the case name, so failures name the row instead of dumping bytes.
void PrintTo(const ChapterSetCase& c, std::ostream* out) { *out << c.name; }

class ChapterSetRules : public FreshUserTest, public ::testing::WithParamInterface<ChapterSetCase> {};

TEST_P(ChapterSetRules, ChangeTheTextAndCountThePieces) {
    const ChapterSetCase& c = GetParam();
    ScriptedAlertPresenter alerts;
    Cinebrook_AppDelegate delegate(alerts);
    auto* context = delegate.managedObjectContext();
    auto record = context->insertObject(u"filelist");
    if (c.stored) record->setValue(u"chapterSet", *c.stored);
    // Saving first makes hasChanges below true only if the edit itself wrote the attribute.
    ASSERT_TRUE(context->save(nullptr));

    const int count = c.change == Change::Add ? chapters::updateChapterSet(c.chapterId, *record)
                                              : chapters::removeChapterSet(c.chapterId, *record);

    EXPECT_EQ(count, c.count);
    // Text that would not change is not written, so adding a time already present, or removing one
    // that is absent, leaves the context clean.
    EXPECT_EQ(context->hasChanges(), c.written.has_value());
    if (c.written) {
        EXPECT_EQ(record->stringValue(u"chapterSet"), *c.written);
    }
    EXPECT_EQ(chapters::createChapterSets(record->stringValue(u"chapterSet")), c.readBack);
}

// Worked rows: removing "15" from "015:15" compares text, so "015" stays and is read back as 15.
// Adding "15" to "0::15" finds it present and writes nothing, yet counts 3 pieces with the empty
// one. Removing "15" from "15:0:15" drops both copies and leaves "0".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterSetRules,
    ::testing::Values(
        ChapterSetCase{"FirstToAnUnsetSet", std::nullopt, Change::Add, "30", "30", 1, {30}},
        ChapterSetCase{"FirstToAnEmptySet", "", Change::Add, "30", "30", 1, {30}},
        ChapterSetCase{"AddedInOrderReadSorted", "30:0", Change::Add, "125", "30:0:125", 3, {0, 30, 125}},
        ChapterSetCase{"AddingAnExistingTime", "0:15", Change::Add, "15", std::nullopt, 2, {0, 15}},
        ChapterSetCase{"AddingANewTime", "0:15", Change::Add, "5", "0:15:5", 3, {0, 5, 15}},
        ChapterSetCase{"RemovingTheLast", "15", Change::Remove, "15", "", 0, {}},
        ChapterSetCase{"RemovingAnAbsentTime", "0:15", Change::Remove, "7", std::nullopt, 2, {0, 15}},
        ChapterSetCase{"RemovingFromAnUnsetSet", std::nullopt, Change::Remove, "7", std::nullopt, 0, {}},
        ChapterSetCase{"RemovingEveryCopy", "15:0:15", Change::Remove, "15", "0", 1, {0}},
        ChapterSetCase{"RemovingComparesText", "015:15", Change::Remove, "15", "015", 1, {15}},
        ChapterSetCase{"HandEditedEmptyPieceCounts", "0::15", Change::Add, "15", std::nullopt, 3, {0, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

// Splits on colons, drops empty pieces and sorts by number: "125:30:0" gives 0, 30, 125, and a
// trailing colon adds nothing.
TEST(ChapterSetReading, SkipsEmptyPiecesAndSortsByNumber) {
    EXPECT_EQ(chapterExtension_::createChapterSets("125:30:0"), (QList<int>{0, 30, 125}));
    EXPECT_EQ(chapterExtension_::createChapterSets("0::15:"), (QList<int>{0, 15}));
    EXPECT_EQ(chapterExtension_::createChapterSets(""), QList<int>{});
}

}  // namespace
}  // namespace cinebrook::testing
