/*
 * Checks FileItemManager end to end. It walks dropped paths, turns each importable movie into a
 * filelist record with attributes and a thumbnail, asks questions through an alert presenter,
 * links records to playlists, logs skipped paths, and removes records together with their
 * pictures. ImportTest wires one manager to a fresh store, an array controller, a recording log
 * viewer, a recording progress view and a scripted alert presenter, and places fixture movies,
 * text files, links and folders under a scratch root. Each test scripts the button answers its
 * alerts need before importing, then checks records, log lines, alerts, progress counts and the
 * identifier counter kept in user defaults. ThreadedImport repeats one drop with and without
 * workers and requires identical outcomes.
 */
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "CommandResult.h"
#include "EventLoopWait.h"
#include "FileItemManager.h"
#include "ImportWorkerPool.h"
#include "ManagedObject.h"
#include "ProgramSearch.h"
#include "RecordingLogPresenter.h"
#include "RecordingProgressPresenter.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "TBArrayController.h"
#include "TestMovies.h"
#include "UserDefaultsExtension.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cinebrook::testing {
namespace {

namespace fs = std::filesystem;
namespace prefs = userDefaultsExtension_;
using ObjectRef = platform::objectstore::ObjectRef;

QString qPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// Sorts a copy, so comparisons ignore the order in which paths or names were produced.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// Every log line must end with a newline. Splitting drops the empty last piece, and sorting makes
// the comparison ignore line order.
QStringList logLines(const QString& log) {
    EXPECT_TRUE(log.isEmpty() || log.endsWith(QLatin1Char('\n'))) << log.toStdString();
    return sorted(log.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

// Gives an empty array when the file cannot be opened, so a missing thumbnail hashes the same way
// in every run.
QByteArray checksum(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

class ImportTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        // The array controller reads objects through this delegate's context.
        records_.setAppDelegate(&delegate_);
        ASSERT_TRUE(context());  // opening the store makes its folder
        // Every placed path is built under this root.
        root_ = qPath(scratch_.path());
    }

    platform::objectstore::ObjectContext* context() { return delegate_.managedObjectContext(); }

    // A copy of a fixture movie at root/relative (folders made as needed).
    QString placeMovie(const QString& relative, const char* movie) {
        const QString path = root_ + "/" + relative;
        // Parent folders are made as needed, so nested relative names work.
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::copy(qPath(testMovie(movie)), path)) << path.toStdString();
        return path;
    }
    QString placeText(const QString& relative, const QByteArray& text = "not a movie\n") {
        const QString path = root_ + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QString placeLink(const QString& relative, const QString& target) {
        const QString path = root_ + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
    QString placeFolder(const QString& relative) {
        const QString path = root_ + "/" + relative;
        QDir().mkpath(path);
        return path;
    }
    // A folder holding a copy of the half-second movie at each relative name, which the file
    // system lists in another order than the names': made last name first, or, where a folder
    // lists its newest entry first, first name first.
    QString placeMoviesListedOutOfNameOrder(const QString& relative, const QStringList& names) {
        // Tries both creation orders and returns the first folder whose raw listing differs from
        // name order. If the file system lists both in name order, the test fails, because the
        // walk's sorting would go unchecked.
        const QString folder = root_ + "/" + relative;
        for (const bool lastFirst : {true, false}) {
            QDir(folder).removeRecursively();
            QDir().mkpath(folder);
            QStringList making = names;
            if (lastFirst) std::reverse(making.begin(), making.end());
            for (const QString& name : making) placeMovie(relative + "/" + name, "half-second.mp4");
            // Compares the unsorted listing of top-level entries with the names in their given
            // order.
            if (rawTopLevelNames(folder) != topLevelNames(names)) return folder;
        }
        ADD_FAILURE() << "the file system lists " << folder.toStdString() << " in name order however it is made";
        return folder;
    }
    static QStringList rawTopLevelNames(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted);
    }
    // Keeps the first path part of each name once, in order: "extras/a.mp4" and "extras/B.mp4"
    // give "extras" a single time.
    static QStringList topLevelNames(const QStringList& relativeNames) {
        QStringList names;
        for (const QString& name : relativeNames) {
            const QString top = name.section(QLatin1Char('/'), 0, 0);
            if (!names.contains(top)) names.append(top);
        }
        return names;
    }

    // isFolder makes the node a playlist folder, which imports never link to (see the FolderNode
    // cases).
    ObjectRef makePlaylist(const QString& title, bool isFolder) {
        ObjectRef node = context()->insertObject(u"playlist");
        node->setValue(u"title", title);
        node->setValue(u"isFolder", isFolder);
        return node;
    }

    std::vector<ObjectRef> items() { return records_.getAllObjects("filelist"); }
    QStringList itemPaths() {
        QStringList paths;
        for (const ObjectRef& item : items()) paths.append(item->stringValue(u"filePath"));
        return sorted(paths);
    }
    // Returns null when no record holds the path.
    ObjectRef itemAt(const QString& path) {
        for (const ObjectRef& item : items())
            if (item->stringValue(u"filePath") == path) return item;
        return nullptr;
    }
    // Thumbnails are stored as storeFolder()/thumbs/<uniqueId>.png.
    static QString thumbsPath(const QString& uniqueId) { return storeFolder() + "/thumbs/" + uniqueId + ".png"; }

    platform::testpeers::ScratchFolder scratch_;
    QString root_;
    // A presenter of its own for the store, so store alerts cannot use up the answers scripted for
    // the import.
    ScriptedAlertPresenter storeAlerts_;
    Cinebrook_AppDelegate delegate_{storeAlerts_};
    TBArrayController records_;
    ScriptedAlertPresenter alerts_;
    RecordingLogPresenter viewLog_;
    RecordingProgressPresenter viewProcStatus_;
    // Members are built in declaration order, so every object the manager refers to exists before
    // it does.
    FileItemManager manager_{records_, delegate_, viewLog_, viewProcStatus_, alerts_};
};

TEST_F(ImportTest, EachMovieBecomesOneRecordWithItsAttributes) {
    const QString clip = placeMovie("clip.mp4", "clip.mp4");
    const QString titled = placeMovie("titled.mkv", "titled.mkv");
    const QString sound = placeMovie("sound-only.m4a", "sound-only.m4a");
    // Both bounds are widened by a second, so addDate falls between them even when seconds round.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    // Each path gets the next identifier in the order given, and the counter ends at 3.
    ASSERT_TRUE(manager_.importItemWithFilePaths({clip, titled, sound}, nullptr, 0));

    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);
    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_EQ(manager_.logString(), "");
    EXPECT_EQ(prefs::defaultIntValue("optUniqueNoForFlist"), 3);
    struct Expected {
        QString path, uniqueId, title;
        int playTime, width, height;
        bool hasImage;
    };
    // titled.mkv takes its title from its own metadata, and the others take their file names. The
    // sound-only file has no picture: 0x0 and no thumbnail.
    const Expected expected[] = {{clip, "00000001", "clip.mp4", 2, 320, 240, true},
                                 {titled, "00000002", "A Titled Clip", 1, 160, 120, true},
                                 {sound, "00000003", "sound-only.m4a", 2, 0, 0, false}};
    ASSERT_EQ(items().size(), 3u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path.toStdString());
        const ObjectRef item = itemAt(e.path);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->stringValue(u"uniqueId"), e.uniqueId);
        EXPECT_EQ(item->stringValue(u"title"), e.title);
        const QString kind = QMimeDatabase().mimeTypeForFile(e.path).comment();
        EXPECT_FALSE(kind.isEmpty());
        EXPECT_EQ(item->stringValue(u"fileTypeName").toStdString(), kind.toStdString()) << "the kind of file a user reads";
        EXPECT_EQ(item->integerValue(u"fileSize"), QFileInfo(e.path).size());
        EXPECT_EQ(item->integerValue(u"playTime"), e.playTime);
        EXPECT_EQ(item->integerValue(u"imageWidth"), e.width);
        EXPECT_EQ(item->integerValue(u"imageHeight"), e.height);
        EXPECT_EQ(item->boolValue(u"hasImage"), e.hasImage);
        // New records carry label colour 0 and leave chapterSet unset.
        EXPECT_EQ(item->value(u"labelColorNo"), QVariant(0));
        EXPECT_EQ(item->value(u"fileDate").toDateTime().toSecsSinceEpoch(),
                  QFileInfo(e.path).lastModified().toSecsSinceEpoch());
        const QDateTime added = item->value(u"addDate").toDateTime();
        EXPECT_TRUE(added >= before && added <= after);
        EXPECT_TRUE(item->value(u"chapterSet").isNull());
        EXPECT_EQ(QFileInfo::exists(thumbsPath(e.uniqueId)), e.hasImage);
    }
    // The progress view ends with every file processed out of the total.
    EXPECT_EQ(viewProcStatus_.procCount(), 3);
    EXPECT_EQ(viewProcStatus_.totalCount(), 3);
}

// A download cut short: the file plays for its start, but the index that time seeks need is
// gone; its thumbnail is its first frame.
TEST_F(ImportTest, AMatroskaFileCutShortGetsItsFirstFrameAsThumbnail) {
    QFile whole(qPath(testMovie("clip.mkv")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // Only the first 30% of the bytes are kept (integer arithmetic: size × 3 / 10).
    const QString cut = placeText("cut-short.mkv", whole.read(whole.size() * 3 / 10));

    ASSERT_TRUE(manager_.importItemWithFilePaths({cut}, nullptr, 0));

    const ObjectRef item = itemAt(cut);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->boolValue(u"hasImage"));
    const QImage thumbnail(thumbsPath(item->stringValue(u"uniqueId")));
    ASSERT_FALSE(thumbnail.isNull()) << "no thumbnail";
    const QImage firstFrame = movieFrameImage(testMovie("clip.mkv"), 0.0);
    const QColor middle = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
    const QColor expected = firstFrame.pixelColor(firstFrame.width() / 2, firstFrame.height() / 2);
    // The summed difference of the three channels at the centre must be at most 60.
    EXPECT_LE(std::abs(middle.red() - expected.red()) + std::abs(middle.green() - expected.green()) +
                  std::abs(middle.blue() - expected.blue()),
              60)
        << "the picture is the movie's first frame";
}

// The walk enters folders and silently skips hidden files and folders, the "Icon\r" file and
// hidden broken links. It logs non-movie files, bundles (in any letter case), the FIFO and broken
// links, and those 12 lines are the invalid count.
TEST_F(ImportTest, SkippedPathsAreLoggedOnceEachAndOfferedThroughTheLog) {
    const QString folder = placeFolder("drop");
    const QString movie = placeMovie("drop/clip.mkv", "clip.mkv");
    const QString nested = placeMovie("drop/inner/clip.webm", "clip.webm");
    placeMovie("drop/.hidden.mp4", "clip.mp4");
    placeMovie("drop/.hidden-folder/clip.ogv", "clip.ogv");
    // "Icon\r" is skipped without a log line, like hidden entries.
    placeText("drop/Icon\r", "");
    const QString brokenAlias = placeLink("drop/broken-alias.mp4", root_ + "/nowhere.mp4");
    placeLink("drop/.hidden-broken-alias.mp4", root_ + "/nowhere.mp4");
    const QString text = placeText("drop/notes.txt");
    const QString releaseNotes = placeText("drop/release.nfo", "A fine movie\n");
    const QString ansiArt = placeText("drop/logo.ans", "\x1b[1;31mHello\x1b[0m\n");
    const QString subRip = placeText("drop/clip.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello\n");
    const QString webVtt = placeText("drop/clip.vtt", "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nHello\n");
    // A playlist file that names a network address is refused like any other non-movie file.
    const QString network = placeText("drop/remote.m3u", "#EXTM3U\nhttp://127.0.0.1:9/clip.mp4\n");
    const QString bundle = placeFolder("drop/Player.app");
    placeMovie("drop/Player.app/inside.mp4", "clip.mp4");
    const QString fifo = root_ + "/drop/pipe.mp4";
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // A regular movie file with a bundle suffix in upper case is still refused.
    const QString upperBundle = placeMovie("Movie.APP", "clip.mp4");
    // A broken link at the top level is logged as "Original file is not found", while one inside a
    // folder is logged as "File is not found".
    const QString brokenTopAlias = placeLink("gone.mp4", root_ + "/deleted.mp4");
    const QString missing = root_ + "/never-there.mp4";

    // 1001 picks the second button, Log, which opens the log viewer once with the manager's log.
    alerts_.script({1001});
    ASSERT_TRUE(manager_.importItemWithFilePaths({folder, upperBundle, brokenTopAlias, missing}, nullptr, 0));

    EXPECT_EQ(itemPaths(), sorted({movie, nested}));
    const QStringList expectedLines = sorted({"Not importable : " + text, "Not importable : " + network,
                                              "Not importable : " + releaseNotes, "Not importable : " + ansiArt,
                                              "Not importable : " + subRip, "Not importable : " + webVtt,
                                              "Not importable : " + bundle, "Not importable : " + fifo,
                                              "Not importable : " + upperBundle,
                                              "File is not found : " + brokenAlias,
                                              "Original file is not found : " + brokenTopAlias,
                                              "Original file is not found : " + missing});
    EXPECT_EQ(logLines(manager_.logString()), expectedLines);
    EXPECT_EQ(manager_.invalidCount(), 12);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    const Alert& summary = alerts_.shown()[0];
    EXPECT_EQ(summary.messageText, "Can not import some items.");
    EXPECT_EQ(summary.informativeText, "Please check import log.");
    EXPECT_EQ(summary.buttonTitles, QStringList({"OK", "Log"}));
    EXPECT_EQ(summary.iconName, "icon_alert");
    EXPECT_EQ(viewLog_.presentCount(), 1);
    EXPECT_EQ(viewLog_.title(), "Import Log");
    EXPECT_EQ(viewLog_.logString(), manager_.logString());
}

TEST_F(ImportTest, AFolderOfOnlyHiddenThingsAndTheIconFileImportsOneMovieSilently) {
    const QString folder = placeFolder("quiet");
    const QString movie = placeMovie("quiet/clip.mov", "clip.mov");
    placeText("quiet/.DS_Store");
    placeText("quiet/Icon\r", "");
    placeLink("quiet/.dangling", root_ + "/nothing");

    ASSERT_TRUE(manager_.importItemWithFilePaths({folder}, nullptr, 0));

    EXPECT_EQ(itemPaths(), QStringList{movie});
    EXPECT_EQ(manager_.logString(), "");
    EXPECT_TRUE(alerts_.shown().empty());
    // clip.mov, .DS_Store and "Icon\r" are counted, though only the movie is imported.
    EXPECT_EQ(manager_.targetCount(), 3);  // three files; the folder is none, the hidden dangling link is passed over
}

// As a file manager lists them: letters without regard to case, numbers by their value, a
// folder's movies where the folder's name stands.
TEST_F(ImportTest, AFolderIsWalkedInNameOrderWhateverOrderItsEntriesWereMadeIn) {
    // "clip 2" comes before "Clip 9", and both before "clip 10". The extras folder's movies stand
    // where "extras" sorts, between "clip 10" and "zebra".
    const QStringList nameOrder{"apple.mp4",   "Banana.mp4",   "clip 2.mp4",   "Clip 9.mp4",
                                "clip 10.mp4", "extras/a.mp4", "extras/B.mp4", "zebra.mp4"};
    const QString folder = placeMoviesListedOutOfNameOrder("walk", nameOrder);
    QStringList expected;
    for (const QString& name : nameOrder) expected.append(folder + "/" + name);

    std::vector<ObjectRef> imported;
    // The fourth argument receives the records the import made.
    ASSERT_TRUE(manager_.importItemWithFilePaths({folder}, nullptr, 0, &imported));

    QStringList byIdentifier;
    std::vector<ObjectRef> records = items();
    // Identifiers grow with each record made, so sorting by them gives creation order.
    std::sort(records.begin(), records.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return a->stringValue(u"uniqueId") < b->stringValue(u"uniqueId");
    });
    for (const ObjectRef& record : records) byIdentifier.append(record->stringValue(u"filePath"));
    EXPECT_EQ(byIdentifier.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(imported, records) << "the records made come back in the order they were made";
}

// A path given twice becomes one record, and the repeat is logged once as already imported. Later,
// an alias is resolved to its target, which is already in the library, so both are logged and no
// record is added.
TEST_F(ImportTest, AFileMetTwiceOrAlreadyInTheLibraryIsImportedOnce) {
    const QString movie = placeMovie("clip.avi", "clip.avi");
    const QString alias = placeLink("alias.avi", movie);

    alerts_.script({1000});
    ASSERT_TRUE(manager_.importItemWithFilePaths({movie, movie}, nullptr, 0));
    EXPECT_EQ(itemPaths(), QStringList{movie});
    EXPECT_EQ(manager_.logString(), "Already imported : " + movie + "\n");
    // Each run with skips raises one summary. Choosing OK (1000) never opens the log viewer.
    EXPECT_EQ(alerts_.shownMessages(), QStringList{"Can not import some items."});

    alerts_.script({1000});
    ASSERT_TRUE(manager_.importItemWithFilePaths({alias, movie}, nullptr, 0));
    EXPECT_EQ(items().size(), 1u);
    EXPECT_EQ(manager_.logString(), "Already imported : " + alias + "\nAlready imported : " + movie + "\n");
    EXPECT_EQ(alerts_.shownMessages(), QStringList({"Can not import some items.", "Can not import some items."}));
    EXPECT_EQ(viewLog_.presentCount(), 0);
}

// The walk returns the alias path unchanged, and resolution happens only when the record is made,
// so the record holds the target.
TEST_F(ImportTest, ATopLevelAliasKeepsItsPathWhileWalkingAndTheRecordHoldsTheTarget) {
    const QString movie = placeMovie("real/clip.ts", "clip.ts");
    const QString alias = placeLink("alias.ts", movie);

    bool isErr = false;
    EXPECT_EQ(manager_.getImportFilePaths({alias}, isErr), QStringList{alias});
    EXPECT_FALSE(isErr);
    ASSERT_TRUE(manager_.importItemWithFilePaths({alias}, nullptr, 0));

    EXPECT_EQ(itemPaths(), QStringList{movie});
}

// One row for the 500-file limit: how many top-level paths, how many broken links in an extra
// folder, and whether the import is refused.
struct LimitCase {
    const char* name;
    int topLevelPaths;
    int folderEntries;  // 0: no folder
    bool refused;
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

class ImportLimit : public ImportTest, public ::testing::WithParamInterface<LimitCase> {};

// Paths that name nothing are cheap to visit and count like any other file.
TEST_P(ImportLimit, MoreThanFiveHundredFilesRefuseTheWholeImport) {
    const LimitCase& c = GetParam();
    QStringList paths;
    paths.append(placeMovie("first.mp4", "titled.mkv"));
    // Paths that name nothing fill the count cheaply; each is logged as not found.
    for (int index = 1; index < c.topLevelPaths; ++index) paths.append(root_ + QStringLiteral("/missing-%1").arg(index));
    if (c.folderEntries > 0) {
        paths.append(placeFolder("many"));
        // Worked: 497 top-level paths + 2 broken links + notes.txt = 500 files and is accepted,
        // while 498 top-level paths give 501 and are refused.
        for (int index = 0; index < c.folderEntries; ++index) placeLink(QStringLiteral("many/%1").arg(index), root_ + "/none");
        placeText("many/notes.txt");
    }

    alerts_.script({1000});
    const bool result = manager_.importItemWithFilePaths(paths, nullptr, 0);

    // Exactly one alert either way: the refusal, or the summary of skipped items.
    ASSERT_EQ(alerts_.shown().size(), 1u);
    if (c.refused) {
        EXPECT_FALSE(result);
        EXPECT_TRUE(items().empty());
        EXPECT_EQ(alerts_.shown()[0].messageText, "Can not import over 500 files at one time.");
        EXPECT_EQ(alerts_.shown()[0].informativeText, "Please import at several times.");
        EXPECT_EQ(alerts_.shown()[0].buttonTitles, QStringList{"Cancel"});
        EXPECT_EQ(alerts_.shown()[0].iconName, "icon_alert");
        // Both refused rows stop with 501 counted.
        EXPECT_EQ(manager_.targetCount(), 501);
    } else {
        EXPECT_TRUE(result);
        EXPECT_EQ(items().size(), 1u);
        EXPECT_EQ(alerts_.shown()[0].messageText, "Can not import some items.");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportLimit,
                         ::testing::Values(LimitCase{"FiveHundredPaths", 500, 0, false},
                                           LimitCase{"FiveHundredAndOnePaths", 501, 0, true},
                                           // its text file and its broken links count, the folder does not
                                           LimitCase{"FolderFillsTheLimit", 497, 2, false},
                                           LimitCase{"FolderPassesTheLimit", 498, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FolderLimitCase {
    const char* name;
    int files;
    bool refused;
};

void PrintTo(const FolderLimitCase& c, std::ostream* out) { *out << c.name; }

class FolderImportLimit : public ImportTest, public ::testing::WithParamInterface<FolderLimitCase> {};

// The limit is on files, as its message says: a dropped folder, and the folders inside it, are
// no files of the import.
TEST_P(FolderImportLimit, CountsTheFilesInsideAndNotTheFolders) {
    const FolderLimitCase& c = GetParam();
    const QString folder = placeFolder("dropped");
    placeMovie("dropped/inner/first.mp4", "titled.mkv");
    placeText("dropped/notes.txt");
    // Links start at index 2 because first.mp4 and notes.txt are the other two files: 500 files
    // means 498 links.
    for (int index = 2; index < c.files; ++index) placeLink(QStringLiteral("dropped/%1").arg(index), root_ + "/none");

    alerts_.script({1000});
    const bool result = manager_.importItemWithFilePaths({folder}, nullptr, 0);

    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(result, !c.refused);
    EXPECT_EQ(items().size(), c.refused ? 0u : 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText,
              c.refused ? "Can not import over 500 files at one time." : "Can not import some items.");
    EXPECT_EQ(manager_.targetCount(), c.files);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderImportLimit,
                         ::testing::Values(FolderLimitCase{"FiveHundredFiles", 500, false},
                                           FolderLimitCase{"FiveHundredAndOneFiles", 501, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Button answers in order: the size question (if asked), then the playlist question.
struct SizeQuestionCase {
    int files;
    std::vector<int> answers;  // the size question (when asked), then the playlist question
    bool asked;
};

void PrintTo(const SizeQuestionCase& c, std::ostream* out) { *out << c.files << " files"; }

class ImportSizeQuestion : public ImportTest, public ::testing::WithParamInterface<SizeQuestionCase> {};

// The playlist question that follows is cancelled, so no file is made into a record: only the
// count matters before it.
TEST_P(ImportSizeQuestion, IsAskedAboveFiftyAcceptedFiles) {
    const SizeQuestionCase& c = GetParam();
    QStringList paths;
    for (int index = 0; index < c.files; ++index)
        paths.append(placeMovie(QStringLiteral("copies/%1.mkv").arg(index), "titled.mkv"));
    const ObjectRef playlist = makePlaylist("Evening", false);

    // Every row ends by cancelling the playlist question, so the import returns false and makes no
    // record.
    alerts_.script({c.answers.begin(), c.answers.end()});
    EXPECT_FALSE(manager_.importItemWithFilePaths(paths, playlist, FileItemManager::targetDroppedOnPlaylist));

    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(alerts_.allAnswered());
    if (c.asked) {
        ASSERT_FALSE(alerts_.shown().empty());
        const Alert& question = alerts_.shown()[0];
        // The question names the number of accepted files, and is asked only above 50.
        EXPECT_EQ(question.messageText, QStringLiteral("Importing over 50 (%1) files.\nContinue import?").arg(c.files));
        EXPECT_EQ(question.informativeText, "It needs much time for importing.");
        EXPECT_EQ(question.buttonTitles, QStringList({"Import", "Cancel"}));
        EXPECT_EQ(question.iconName, "icon_alert");
    }
    // The playlist question comes last whenever the size question was not asked or was answered
    // with Import (1000).
    const bool reachedPlaylistQuestion = !c.asked || c.answers.front() == 1000;
    EXPECT_EQ(alerts_.shown().back().messageText == "Add item to Playlist \"Evening\"", reachedPlaylistQuestion);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportSizeQuestion,
                         ::testing::Values(SizeQuestionCase{50, {1001}, false},
                                           SizeQuestionCase{51, {1001}, true},
                                           SizeQuestionCase{51, {1000, 1001}, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.files) + "Files" +
                                    (info.param.answers.size() > 1 ? "Imported" : "Cancelled");
                         });

// A row for a playlist target: the target type, whether the node is a folder, the setting that
// shows the question, button answers, expected buttons, and the outcome.
struct PlaylistCase {
    const char* name;
    int targetType;
    bool isFolder;
    bool showAlert;
    std::vector<int> answers;
    QStringList buttons;  // empty: no question
    bool result;
    bool imported;
    bool linked;
};

void PrintTo(const PlaylistCase& c, std::ostream* out) { *out << c.name; }

class ImportToPlaylist : public ImportTest, public ::testing::WithParamInterface<PlaylistCase> {};

TEST_P(ImportToPlaylist, AsksAsTheTargetWasChosenAndLinksBothSides) {
    const PlaylistCase& c = GetParam();
    // With the setting off, the import links without asking.
    prefs::setDefaultBoolValue(c.showAlert, "optShowAlertAddToPlaylist");
    const QString first = placeMovie("a.mp4", "clip.mp4");
    const QString second = placeMovie("b.webm", "clip.webm");
    const ObjectRef target = makePlaylist("Holidays", c.isFolder);

    alerts_.script({c.answers.begin(), c.answers.end()});
    EXPECT_EQ(manager_.importItemWithFilePaths({first, second}, target, c.targetType), c.result);

    EXPECT_TRUE(alerts_.allAnswered());
    if (c.buttons.isEmpty()) {
        EXPECT_TRUE(alerts_.shown().empty());
    } else {
        ASSERT_EQ(alerts_.shown().size(), 1u);
        const Alert& question = alerts_.shown()[0];
        EXPECT_EQ(question.iconName, "icon_alert_playlist");
        EXPECT_EQ(question.buttonTitles, c.buttons);
        // A drop asks with Add/Cancel, where Cancel stops the whole import. A target chosen in the
        // main window asks with Add/Skip/Cancel, where Skip imports without linking.
        if (c.targetType == FileItemManager::targetDroppedOnPlaylist) {
            EXPECT_EQ(question.messageText, "Add item to Playlist \"Holidays\"");
            EXPECT_EQ(question.informativeText, "");
        } else {
            EXPECT_EQ(question.messageText, "Playlist \"Holidays\" is selected.");
            EXPECT_EQ(question.informativeText, "Add item to playlist");
        }
    }
    EXPECT_EQ(items().size(), c.imported ? 2u : 0u);
    EXPECT_EQ(target->relatedObjects(u"rlt_filelist").size(), c.linked ? 2u : 0u);
    for (const ObjectRef& item : items())
        EXPECT_EQ(item->relatedObjects(u"rlt_playlist"), c.linked ? std::vector<ObjectRef>{target} : std::vector<ObjectRef>{});
}

const QStringList addCancel{"Add", "Cancel"};
const QStringList addSkipCancel{"Add", "Skip", "Cancel"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportToPlaylist,
    ::testing::Values(PlaylistCase{"DroppedAdd", 1, false, true, {1000}, addCancel, true, true, true},
                      PlaylistCase{"DroppedCancel", 1, false, true, {1001}, addCancel, false, false, false},
                      PlaylistCase{"ShownAdd", 0, false, true, {1000}, addSkipCancel, true, true, true},
                      PlaylistCase{"ShownSkip", 0, false, true, {1001}, addSkipCancel, true, true, false},
                      PlaylistCase{"ShownCancel", 0, false, true, {1002}, addSkipCancel, false, false, false},
                      PlaylistCase{"FolderNode", 0, true, true, {}, {}, true, true, false},
                      PlaylistCase{"DroppedOnFolderNode", 1, true, true, {}, {}, true, true, false},
                      PlaylistCase{"NoQuestionWhenSwitchedOff", 1, false, false, {}, {}, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding never duplicates a link, even with repeats in one call. Removing is done on both sides
// and ignores repeats.
TEST_F(ImportTest, ARelationIsNeverHeldTwiceAndUnlinkingEmptiesBothSides) {
    const ObjectRef playlist = makePlaylist("Mix", false);
    const ObjectRef one = context()->insertObject(u"filelist");
    const ObjectRef two = context()->insertObject(u"filelist");

    manager_.addRelationToPlaylist(playlist, {one, two});
    manager_.addRelationToPlaylist(playlist, {two, one, two});
    EXPECT_EQ(playlist->relatedObjects(u"rlt_filelist"), std::vector<ObjectRef>({one, two}));
    EXPECT_EQ(two->relatedObjects(u"rlt_playlist"), std::vector<ObjectRef>{playlist});

    manager_.removeRelationFromPlaylist(playlist, {two, two});
    EXPECT_EQ(playlist->relatedObjects(u"rlt_filelist"), std::vector<ObjectRef>{one});
    EXPECT_TRUE(two->relatedObjects(u"rlt_playlist").empty());
    EXPECT_EQ(one->relatedObjects(u"rlt_playlist"), std::vector<ObjectRef>{playlist});
}

TEST_F(ImportTest, ProtectedMovieIsSkippedWhenTheSettingSaysNo) {
    // The encrypted copy is made with ffmpeg, so the test is skipped where ffmpeg is missing.
    if (!platform::testpeers::findProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const QString protectedMovie = root_ + "/protected.mp4";
    const std::string key = "00112233445566778899aabbccddeeff";
    // Copies the movie's streams unchanged into CENC AES-CTR encryption, using the same hex text
    // as key and key id.
    const auto result = platform::testpeers::runCommand(
        {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", testMovie("clip.mp4").string(), "-c",
         "copy", "-encryption_scheme", "cenc-aes-ctr", "-encryption_key", key, "-encryption_kid", key,
         protectedMovie.toStdString()});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    const QString alias = placeLink("alias.mp4", protectedMovie);
    const QString plain = placeMovie("plain.mp4", "clip.mp4");

    // With the setting off, the protected movie is skipped and logged under the path the alias
    // leads to.
    prefs::setDefaultBoolValue(false, "optImportCopyProtectedVideo");
    alerts_.script({1000});
    ASSERT_TRUE(manager_.importItemWithFilePaths({alias, plain}, nullptr, 0));
    EXPECT_EQ(itemPaths(), QStringList{plain});
    EXPECT_EQ(manager_.logString(), "Copy protected video : " + protectedMovie + "\n");

    prefs::setDefaultBoolValue(true, "optImportCopyProtectedVideo");
    // With the setting on, the same alias imports and no alert is raised, so none is scripted.
    ASSERT_TRUE(manager_.importItemWithFilePaths({alias}, nullptr, 0));
    EXPECT_EQ(itemPaths(), sorted({plain, protectedMovie}));
}

// A file blocking the thumbs folder gives one alert with OK alone, after all items are imported
// without thumbnails.
TEST_F(ImportTest, ABlockedThumbsFolderGivesOneAlertAtTheEndAndTheItemsStillComeIn) {
    QFile blocker(storeFolder() + "/thumbs");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString first = placeMovie("a.mkv", "clip.mkv");
    const QString second = placeMovie("b.mov", "clip.mov");

    alerts_.script({1000});
    ASSERT_TRUE(manager_.importItemWithFilePaths({first, second}, nullptr, 0));

    EXPECT_EQ(items().size(), 2u);
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, "Can not create thumbnails folder.");
    EXPECT_EQ(alerts_.shown()[0].informativeText, "Please check \"" + storeFolder() + "/thumbs\"");
    EXPECT_EQ(alerts_.shown()[0].buttonTitles, QStringList{"OK"});
    EXPECT_TRUE(QFileInfo(storeFolder() + "/thumbs").isFile());
}

struct FrameChoiceCase {
    int frameType;
    int frameSecNo;  // 0 -> 1 s, 1 -> 5 s
    const char* colour;
};

void PrintTo(const FrameChoiceCase& c, std::ostream* out) { *out << "type " << c.frameType << ", second choice " << c.frameSecNo; }

class ThumbnailFrame : public ImportTest, public ::testing::WithParamInterface<FrameChoiceCase> {};

// colour-steps.mp4 shows red, lime, blue and white for one second each.
TEST_P(ThumbnailFrame, IsThePosterUnlessATimeWithinTheMovieIsChosen) {
    prefs::setDefaultIntValue(GetParam().frameType, "optThumbsFrameType");
    prefs::setDefaultIntValue(GetParam().frameSecNo, "optThumbsFrameSecNo");
    const QString movie = placeMovie("steps.mp4", "colour-steps.mp4");
    ASSERT_TRUE(manager_.importItemWithFilePaths({movie}, nullptr, 0));

    const QImage thumbnail(thumbsPath("00000001"));
    ASSERT_FALSE(thumbnail.isNull());
    const QColor centre = thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2);
    const bool red = centre.red() > 200 && centre.green() < 60 && centre.blue() < 60;
    const bool lime = centre.green() > 200 && centre.red() < 60 && centre.blue() < 60;
    EXPECT_EQ(std::string(red ? "red" : lime ? "lime" : "other"), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThumbnailFrame,
                         ::testing::Values(FrameChoiceCase{0, 0, "red"}, FrameChoiceCase{1, 0, "lime"},
                                           FrameChoiceCase{1, 1, "red"}),
                         [](const auto& info) {
                             return "Type" + std::to_string(info.param.frameType) + "SecondChoice" +
                                    std::to_string(info.param.frameSecNo);
                         });

// Removal deletes the record and its playlist links at once, but the thumbnail and chapter
// pictures go only when the removal is saved. The movie is never touched.
TEST_F(ImportTest, RemovalDeletesRecordThumbnailAndChaptersButKeepsTheMovie) {
    const QString movie = placeMovie("keep.mp4", "clip.mp4");
    const QByteArray before = checksum(movie);
    ASSERT_TRUE(manager_.importItemWithFilePaths({movie}, nullptr, 0));
    const QString chapters = storeFolder() + "/chapters/00000001";
    QDir().mkpath(chapters);
    // Opening a temporary QFile for writing creates an empty chapter picture.
    QFile(chapters + "/15.png").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFileInfo::exists(thumbsPath("00000001")));
    const ObjectRef playlist = makePlaylist("Kept", false);
    manager_.addRelationToPlaylist(playlist, items());

    manager_.removeFilelistWithItems(items());

    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(playlist->relatedObjects(u"rlt_filelist").empty());
    EXPECT_TRUE(QFileInfo::exists(thumbsPath("00000001"))) << "kept until the removal is saved";
    ASSERT_TRUE(delegate_.saveAction());
    EXPECT_FALSE(QFileInfo::exists(thumbsPath("00000001")));
    EXPECT_FALSE(QFileInfo::exists(chapters));
    EXPECT_EQ(checksum(movie), before);
}

// Undoing a removal cancels its pending picture deletions, so a later save deletes only the
// pictures of the item removed for good.
TEST_F(ImportTest, UndoneRemovalKeepsThePicturesThroughTheNextSave) {
    const QString first = placeMovie("first.mp4", "clip.mp4");
    const QString second = placeMovie("second.mkv", "clip.mkv");
    ASSERT_TRUE(manager_.importItemWithFilePaths({first, second}, nullptr, 0));
    ASSERT_TRUE(delegate_.saveAction());
    const ObjectRef kept = itemAt(first);
    const QString keptId = kept->stringValue(u"uniqueId");
    const QString goneId = itemAt(second)->stringValue(u"uniqueId");

    manager_.removeFilelistWithItems({kept});
    delegate_.windowWillReturnUndoManager()->undo();
    ASSERT_EQ(items().size(), 2u);
    manager_.removeFilelistWithItems({itemAt(second)});
    ASSERT_TRUE(delegate_.saveAction());

    EXPECT_TRUE(QFileInfo::exists(thumbsPath(keptId)));
    EXPECT_FALSE(QFileInfo::exists(thumbsPath(goneId)));
    EXPECT_EQ(itemPaths(), QStringList{first});
}

// Pictures left by the items of a store that was set aside (it could not be read) are never
// taken over by new items, whatever the counter says.
TEST_F(ImportTest, NewItemsPassOverIdentifiersWhosePicturesExist) {
    // A thumbnail for 00000001 and a chapter folder for 00000002 make both identifiers taken, so
    // the new item gets 00000003 and the counter ends at 3.
    QDir().mkpath(storeFolder() + "/thumbs");
    QDir().mkpath(storeFolder() + "/chapters/00000002");
    const QString orphan = thumbsPath("00000001");
    {
        QFile file(orphan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("a kept item's picture");
    }
    const QString movie = placeMovie("clip.mp4", "clip.mp4");

    ASSERT_TRUE(manager_.importItemWithFilePaths({movie}, nullptr, 0));

    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0]->stringValue(u"uniqueId"), "00000003");
    QFile file(orphan);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "a kept item's picture");
    EXPECT_EQ(prefs::defaultIntValue("optUniqueNoForFlist"), 3);
}

// Having no thumbnail does not stop the record from being removed.
TEST_F(ImportTest, RemovalOfAnItemWithoutThumbnailStillDeletesTheRecord) {
    const QString sound = placeMovie("tone.m4a", "sound-only.m4a");
    ASSERT_TRUE(manager_.importItemWithFilePaths({sound}, nullptr, 0));
    ASSERT_EQ(items().size(), 1u);
    manager_.removeFilelistWithItems(items());
    EXPECT_TRUE(items().empty());
    EXPECT_TRUE(QFileInfo::exists(sound));
}

// Every movie in the folder is counted and named once. The progress view is closed after its
// delay, not at once.
TEST_F(ImportTest, ProgressCountsEveryFileAndClosesAfterItsDelay) {
    const QString folder = placeFolder("four");
    for (const char* name : {"clip.mp4", "clip.mkv", "titled.mkv", "clip.webm"})
        placeMovie(QStringLiteral("four/%1").arg(QLatin1String(name)), name);

    ASSERT_TRUE(manager_.importItemWithFilePaths({folder}, nullptr, 0));

    EXPECT_EQ(viewProcStatus_.title(), "Importing Items");
    EXPECT_EQ(viewProcStatus_.procCount(), 4);
    EXPECT_EQ(viewProcStatus_.totalCount(), 4);
    EXPECT_EQ(sorted(viewProcStatus_.targetNames()), sorted({"clip.mp4", "clip.mkv", "titled.mkv", "clip.webm"}));
    EXPECT_EQ(viewProcStatus_.closedAfterDelay(), std::optional<bool>(true));
}

// An alert's modal loop runs the event loop: a drop delivered there must not start a second
// import inside the first.
class ReenteringPresenter : public AlertPresenter {
public:
    std::function<void()> duringFirstAlert;
    // Records the alert. The first time, it schedules the stored call and runs a nested event loop
    // for 50 ms, so the call runs while this alert is modal. Moving the function out and clearing
    // it makes the call run only once. Every alert is answered with the first button.
    int runModal(const Alert& alert) override {
        shown.push_back(alert);
        if (duringFirstAlert) {
            auto call = std::move(duringFirstAlert);
            duringFirstAlert = nullptr;
            QTimer::singleShot(0, call);
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return 1000;
    }
    std::vector<Alert> shown;
};

// A second import started inside the first one's alert returns false at once without any alert.
// The manager is busy during the first import and free afterwards.
TEST_F(ImportTest, AnImportStartedWhileOneRunsIsRefusedAtOnce) {
    ReenteringPresenter presenter;
    FileItemManager manager(records_, delegate_, viewLog_, viewProcStatus_, presenter);
    const QString first = placeMovie("first.mp4", "clip.mp4");
    const QString second = placeMovie("second.mkv", "clip.mkv");
    const ObjectRef playlist = makePlaylist("Now", false);
    std::optional<bool> secondResult;
    presenter.duringFirstAlert = [&] {
        EXPECT_TRUE(manager.isBusy());
        secondResult = manager.importItemWithFilePaths({second}, nullptr, 0);
    };

    // A playlist chosen in the main window brings up the Add/Skip/Cancel question, answered Add by
    // the presenter.
    EXPECT_TRUE(manager.importItemWithFilePaths({first}, playlist, FileItemManager::targetShownInMainWindow));

    ASSERT_TRUE(secondResult.has_value());
    EXPECT_FALSE(*secondResult);
    EXPECT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(itemPaths(), QStringList{first});
    EXPECT_FALSE(manager.isBusy());
    EXPECT_TRUE(manager.importItemWithFilePaths({second}, nullptr, 0));
    EXPECT_EQ(items().size(), 2u);
}

// Recreates the deleted thumbnail. The sound-only file and the vanished file are logged, and
// choosing Log (1001) opens the log viewer under "Create Error". Every record is kept.
TEST_F(ImportTest, NewThumbnailsReplaceTheOldAndFailuresAreLogged) {
    const QString movie = placeMovie("clip.mp4", "clip.mp4");
    const QString sound = placeMovie("tone.m4a", "sound-only.m4a");
    const QString vanishing = placeMovie("gone.mkv", "clip.mkv");
    ASSERT_TRUE(manager_.importItemWithFilePaths({movie, sound, vanishing}, nullptr, 0));
    ASSERT_TRUE(QFile::remove(vanishing));
    ASSERT_TRUE(QFile::remove(thumbsPath("00000001")));
    std::vector<ObjectRef> chosen = {itemAt(movie), itemAt(sound), itemAt(vanishing)};

    alerts_.script({1001});
    manager_.createItemThumbsImageWithItems(chosen);

    EXPECT_TRUE(QFileInfo::exists(thumbsPath("00000001")));
    EXPECT_EQ(manager_.logString(), "Can not create image : " + sound + "\nFile is not found : " + vanishing + "\n");
    ASSERT_EQ(alerts_.shown().size(), 1u);
    EXPECT_EQ(alerts_.shown()[0].messageText, "Can not create some images.");
    EXPECT_EQ(alerts_.shown()[0].informativeText, "Please check error log.");
    EXPECT_EQ(alerts_.shown()[0].buttonTitles, QStringList({"OK", "Log"}));
    EXPECT_EQ(viewLog_.title(), "Create Error");
    EXPECT_EQ(viewLog_.logString(), manager_.logString());
    EXPECT_EQ(viewProcStatus_.title(), "Creating Thumbnails");
    EXPECT_EQ(viewProcStatus_.procCount(), 3);
    EXPECT_EQ(viewProcStatus_.totalCount(), 3);
    EXPECT_EQ(viewProcStatus_.closedAfterDelay(), std::optional<bool>(true));
    EXPECT_EQ(items().size(), 3u);
}

// Everything of a run a user or the store could tell apart: the records in the order they were
// made with every attribute and thumbnail, the questions, the progress shown and the log.
struct RunOutcome {
    QStringList records;
    QStringList questions;
    QString progress;  // the title and the last count shown of the total
    QStringList namesShown;
    QString log;
    // The identifier counter in user defaults after the run.
    int counter = 0;
};

class ThreadedImport : public ImportTest {
protected:
    // The worker pool is shared between tests, so its thread count goes back to the core count
    // before the base teardown.
    void TearDown() override {
        ImportWorkerPool::shared().setThreadCount(ImportWorkerPool::availableCores());
        ImportTest::TearDown();
    }

    // A hard link where the fixtures and the scratch folder share a file system, else a copy (a
    // temporary folder on its own file system, as on a build machine with /tmp in memory).
    static void placeMovieAt(const fs::path& fixture, const fs::path& path) {
        std::error_code linkFailure;
        fs::create_hard_link(fixture, path, linkFailure);
        // If the hard link fails, the fixture is copied instead.
        if (linkFailure) fs::copy_file(fixture, path);
    }

    // A drop of 60 files: every kind of fixture (slow and fast to open, titled, pictureless, cut
    // short), so workers finish out of order, plus one file that is no movie.
    QStringList placeDrop() {
        const char* kinds[] = {"clip.mp4", "titled.mkv", "sound-only.m4a", "truncated.mp4", "hundred-seconds.mkv",
                               "rotated.mp4", "anamorphic.mp4", "clip.webm", "cover-art.mp3", "colour-steps.mp4",
                               "half-second.mp4", "clip.ts"};
        const QString folder = placeFolder("drop");
        QStringList paths;
        for (int index = 0; index < 60; ++index) {
            // The index is padded to two digits and cycles through the 12 kinds, so each kind has
            // five copies; index 7 gives "07-clip.webm".
            const QString path = QStringLiteral("%1/%2-%3").arg(folder).arg(index, 2, 10, QLatin1Char('0')).arg(kinds[index % 12]);
            placeMovieAt(testMovie(kinds[index % 12]), path.toStdString());
            paths.append(path);
        }
        // A text file with a movie suffix, refused by the walk.
        paths.append(placeText("drop/notes.mp4"));
        return paths;
    }

    RunOutcome importWith(int threadCount, const QStringList& paths) {
        // Each run starts from the same empty library, counter and thumbs folder.
        resetLibrary();
        ImportWorkerPool::shared().setThreadCount(threadCount);
        prefs::setDefaultBoolValue(true, "optShowAlertAddToPlaylist");
        const ObjectRef playlist = makePlaylist("Evening", false);
        // Only alerts shown by this run are collected.
        const std::size_t alertsBefore = alerts_.shown().size();
        // Three answers: the size question (61 files is over 50), the playlist question, and OK to
        // the skip summary.
        alerts_.script({1000, 1000, 1000});  // import them all, into the playlist; OK to the skips
        EXPECT_TRUE(manager_.importItemWithFilePaths(paths, playlist, FileItemManager::targetDroppedOnPlaylist));
        EXPECT_TRUE(alerts_.allAnswered());

        RunOutcome outcome;
        for (const ObjectRef& item : items()) outcome.records.append(describe(*item, *playlist));
        for (std::size_t index = alertsBefore; index < alerts_.shown().size(); ++index)
            outcome.questions.append(alerts_.shown()[index].messageText + " | " + alerts_.shown()[index].buttonTitles.join(','));
        outcome.progress = QStringLiteral("%1 %2/%3").arg(viewProcStatus_.title()).arg(viewProcStatus_.procCount()).arg(viewProcStatus_.totalCount());
        outcome.namesShown = viewProcStatus_.targetNames();
        outcome.log = manager_.logString();
        outcome.counter = prefs::defaultIntValue("optUniqueNoForFlist");
        return outcome;
    }

    // The counter, the thumbnails and the records of an earlier run go, so the next run starts
    // from the same library.
    void resetLibrary() {
        for (const ObjectRef& item : items()) context()->deleteObject(item);
        for (const ObjectRef& node : records_.getAllObjects("playlist")) context()->deleteObject(node);
        // Deletions are processed before the thumbs folder is removed, so the next run starts
        // without pending changes.
        context()->processPendingChanges();
        QDir(storeFolder() + "/thumbs").removeRecursively();
        prefs::setDefaultIntValue(0, "optUniqueNoForFlist");
    }

    // One line per record: its attributes, the hash of its thumbnail, and the link counts on both
    // sides of the playlist relation.
    static QString describe(const platform::objectstore::ManagedObject& item, const platform::objectstore::ManagedObject& playlist) {
        QStringList fields;
        for (const char16_t* key : {u"filePath", u"fileTypeName", u"title", u"playTime", u"fileSize", u"imageWidth",
                                    u"imageHeight", u"hasImage", u"labelColorNo", u"uniqueId", u"fileDate"})
            fields.append(item.value(key).toString());
        fields.append(QString::fromLatin1(checksum(thumbsPath(item.stringValue(u"uniqueId"))).toHex()));
        fields.append(QString::number(item.relatedObjects(u"rlt_playlist").size()));
        fields.append(QString::number(playlist.relatedObjects(u"rlt_filelist").size()));
        return fields.join(" | ");
    }
};

TEST_F(ThreadedImport, MakesTheRecordsThumbnailsQuestionsAndProgressOfTheSingleThreadedRun) {
    const QStringList paths = placeDrop();
    // A thread count of 0 is the single-threaded run that the threaded run must match.
    const RunOutcome single = importWith(0, paths);
    // At least four workers, so files finish out of order even on small machines.
    const RunOutcome threaded = importWith(std::max(4, ImportWorkerPool::availableCores()), paths);

    // The no-movie file and the five copies of the movie cut short before its index are skipped
    // by the walk; the skips make the log the run offers.
    ASSERT_EQ(single.records.size(), 55);
    EXPECT_EQ(threaded.records, single.records);
    EXPECT_EQ(threaded.questions, single.questions);
    EXPECT_EQ(single.questions.size(), 3);
    EXPECT_EQ(threaded.progress, single.progress);
    EXPECT_EQ(single.progress, "Importing Items 55/55");
    // The count follows the files as the workers finish them: every file is shown once, in the
    // order the work ends.
    EXPECT_EQ(sorted(threaded.namesShown), sorted(single.namesShown));
    EXPECT_EQ(threaded.log, single.log);
    EXPECT_NE(single.log, "");
    EXPECT_EQ(threaded.counter, single.counter);
}

// A path that no longer opens when its record is due uses up its number, whichever thread finds out.
TEST_F(ThreadedImport, AFileThatFailsAtRecordTimeUsesUpItsNumberAsWhenSingleThreaded) {
    // gone.mp4 is a text file with a movie suffix, so it fails when its record is due but still
    // uses 00000002, and b.mkv gets 00000003.
    const QStringList paths = {placeMovie("a.mp4", "clip.mp4"), placeText("gone.mp4"), placeMovie("b.mkv", "titled.mkv")};
    // Slot 0 holds the single-threaded run and slot 1 the four-thread run.
    QStringList byThreads[2];
    for (const int threadCount : {0, 4}) {
        resetLibrary();
        ImportWorkerPool::shared().setThreadCount(threadCount);
        for (const ObjectRef& item : manager_.insertFilelistWithFilePaths(paths))
            byThreads[threadCount == 0 ? 0 : 1].append(item->stringValue(u"uniqueId") + " " + item->stringValue(u"filePath"));
    }
    EXPECT_EQ(byThreads[0], (QStringList{"00000001 " + paths[0], "00000003 " + paths[2]}));
    EXPECT_EQ(byThreads[1], byThreads[0]);
}

}  // namespace
}  // namespace cinebrook::testing
