/*
 * Drives the app delegate against a store in the private data folder and checks four things: the
 * context is created only when first asked for, saved items read back, an unreadable store is
 * reported and left byte for byte, and the main window's undo manager is the catalogue context. A
 * ScriptedAlertPresenter answers each alert with a queued button code and records what was shown.
 * Tests check outcomes through those recorded alerts and the store's bytes. The quit sequence runs
 * once per QuitCase row, and each row fixes the catalogue's state and the user's answers.
 */
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "LastStateKeeper.h"
#include "ScriptedAlertPresenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using Reply = Cinebrook_AppDelegate::TerminateReply;

// The quit test compares each shown message to this text, and every other message is reduced to
// "*" before the list is compared.
const QString quitQuestion = QStringLiteral("Could not save changes while quitting. Quit anyway?");

// A missing or unopenable store reads as empty bytes, so the check for "new" fails and an
// unchanged absent store still equals storeBefore.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folder first, because FreshUserTest::SetUp removes the whole store folder
// before each test.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Counts storeLastState calls so the quit test can require exactly one per quit, whatever the
// reply.
class RecordingPlaylistTree : public LastStateKeeper {
public:
    void storeLastState() override { ++calls; }
    int calls = 0;
};

TEST_F(FreshUserTest, FirstContextCreatesTheFolderAndAnEmptyStore) {
    ScriptedAlertPresenter alerts;
    Cinebrook_AppDelegate delegate(alerts);
    EXPECT_EQ(delegate.applicationSupportFolder(), storeFolder());
    EXPECT_FALSE(QFileInfo::exists(storeFolder())) << "nothing happens before the context is asked for";

    ObjectContext* context = delegate.managedObjectContext();
    ASSERT_NE(context, nullptr);
    // Asking twice must give the same pointer, so the context is created once and then kept.
    EXPECT_EQ(delegate.managedObjectContext(), context);
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
    EXPECT_TRUE(context->fetch({QStringLiteral("filelist")}).empty());
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(FreshUserTest, SavedItemsComeBackWithLargeSizesAndRelations) {
    {
        ScriptedAlertPresenter alerts;
        Cinebrook_AppDelegate delegate(alerts);
        ObjectContext& context = *delegate.managedObjectContext();
        ObjectRef item = context.insertObject(u"filelist");
        item->setValue(u"uniqueId", QStringLiteral("00000001"));
        // 4831838208 is larger than 2^32, so this checks that sizes beyond 32 bits survive the
        // round trip.
        ASSERT_TRUE(item->setValue(u"fileSize", Q_INT64_C(4831838208)));
        ObjectRef playlist = context.insertObject(u"playlist");
        // The link is made from the playlist side and read back from the item through
        // rlt_playlist, so both directions of the relation are checked.
        playlist->addRelatedObject(u"rlt_filelist", item);
        EXPECT_TRUE(delegate.saveAction());
    }
    ScriptedAlertPresenter alerts;
    Cinebrook_AppDelegate delegate(alerts);
    auto items = delegate.managedObjectContext()->fetch({QStringLiteral("filelist")});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->integerValue(u"fileSize"), Q_INT64_C(4831838208));
    EXPECT_EQ(items[0]->relatedObjects(u"rlt_playlist").size(), 1u);
}

TEST_F(FreshUserTest, UnreadableStoreIsReportedOnceAndKeptByteForByte) {
    const QByteArray damaged = "<objectstore format=\"1\" storeIdentifier=\"x\" nextNumber=\"3\"><filelist _id=\"1\" ";
    writeBytes(storePath(), damaged);
    // Two answers are queued: one for the alert about reading the store here, and one for the
    // alert about the failed save further down.
    ScriptedAlertPresenter alerts({1000, 1000});
    Cinebrook_AppDelegate delegate(alerts);

    ObjectContext* context = delegate.managedObjectContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_TRUE(alerts.shown()[0].messageText.startsWith(QStringLiteral("The store \"%1\" could not be read").arg(storePath())))
        << alerts.shown()[0].messageText.toStdString();
    EXPECT_EQ(alerts.shown()[0].buttonTitles, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(alerts.shown()[0].iconName, QStringLiteral("icon_stop"));

    context->insertObject(u"filelist");
    // The unreadable file is not overwritten. The save fails and the change stays pending in the
    // context.
    EXPECT_FALSE(delegate.saveAction());
    ASSERT_EQ(alerts.shown().size(), 2u);
    EXPECT_TRUE(alerts.shown()[1].messageText.contains(QStringLiteral("left as it is"))) << alerts.shown()[1].messageText.toStdString();
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(bytesOf(storePath()), damaged);
}

TEST_F(FreshUserTest, UndoOfTheMainWindowActsOnTheCatalogue) {
    ScriptedAlertPresenter alerts;
    Cinebrook_AppDelegate delegate(alerts);
    ObjectContext* undoManager = delegate.windowWillReturnUndoManager();
    ASSERT_EQ(undoManager, delegate.managedObjectContext());
    undoManager->insertObject(u"applist");
    // Pending changes are processed before undo is called. The insertion is then expected to be
    // undone as one step.
    undoManager->processPendingChanges();
    EXPECT_TRUE(undoManager->undo());
    EXPECT_TRUE(undoManager->fetch({QStringLiteral("applist")}).empty());
}

// How the catalogue stands when the user quits.
enum class Situation { NoContext, Unchanged, Changed, EditRefused, StoreUnreadable };

// One row of the quit table: the catalogue's state, the queued answers, the expected reply, the
// expected messages and whether "new" reaches the store.
struct QuitCase {
    const char* name;
    Situation situation;
    std::deque<int> answers;  // to the alerts of the quit sequence
    Reply reply;
    QStringList alerts;  // messages shown during the quit sequence ("*" stands for the error)
    bool savedToStore;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitSequenceTest : public FreshUserTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitSequenceTest, AnswersAsTheStateAndTheUserSay) {
    const QuitCase& quit = GetParam();
    const QByteArray damaged = "not a store";
    if (quit.situation == Situation::StoreUnreadable) writeBytes(storePath(), damaged);
    // Only an unreadable store shows an alert before quitting, and this single queued answer
    // covers it.
    ScriptedAlertPresenter alerts(quit.situation == Situation::StoreUnreadable ? std::deque<int>{1000} : std::deque<int>{});
    RecordingPlaylistTree playlistTree;
    Cinebrook_AppDelegate delegate(alerts);
    // The delegate is given the recording tree so the test can see the state kept at quit.
    delegate.setOlvPlaylist(&playlistTree);
    if (quit.situation != Situation::NoContext) {
        ObjectContext& context = *delegate.managedObjectContext();
        // Every state other than NoContext and Unchanged inserts an item titled "new", and that
        // text is what the store check looks for.
        if (quit.situation != Situation::Unchanged) context.insertObject(u"filelist")->setValue(u"title", QStringLiteral("new"));
        // The editor refuses to commit, which the RefusedEditCancels row expects to cancel the
        // quit with no alert.
        if (quit.situation == Situation::EditRefused) context.addEditor([] { return false; });
    }
    // Alerts shown while the store was opened are counted here and then skipped, so only the quit
    // sequence's messages are compared.
    const std::size_t alertsBefore = alerts.shown().size();
    const QByteArray storeBefore = bytesOf(storePath());
    alerts.script(quit.answers);

    EXPECT_EQ(delegate.applicationShouldTerminate(), quit.reply);

    EXPECT_EQ(playlistTree.calls, 1) << "the playlist tree keeps its state first, whatever follows";
    QStringList shown = alerts.shownMessages().mid(static_cast<qsizetype>(alertsBefore));
    for (QString& message : shown)
        if (message != quitQuestion) message = QStringLiteral("*");
    EXPECT_EQ(shown, quit.alerts);
    // Every queued answer must have been used, so a case cannot pass while showing fewer alerts
    // than it scripted.
    EXPECT_TRUE(alerts.allAnswered());
    if (shown.contains(quitQuestion)) {
        const Alert& question = alerts.shown().back();
        EXPECT_EQ(question.buttonTitles, (QStringList{QStringLiteral("Quit anyway"), QStringLiteral("Cancel")}));
        EXPECT_TRUE(question.informativeText.isEmpty());
    }
    EXPECT_EQ(bytesOf(storePath()).contains("new"), quit.savedToStore);
    if (quit.situation == Situation::StoreUnreadable) {
        EXPECT_EQ(bytesOf(storePath()), damaged);
    }
    if (quit.situation == Situation::Unchanged) {
        EXPECT_EQ(bytesOf(storePath()), storeBefore) << "no save without changes";
    }
}

// Example: in FailedSaveCancel the save fails and shows an error, answered 1000. The quit question
// is then answered 1001, the reply is TerminateCancel, and the damaged store keeps its bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitSequenceTest,
    ::testing::Values(
        QuitCase{"NoContextQuitsAtOnce", Situation::NoContext, {}, Reply::TerminateNow, {}, false},
        QuitCase{"NoChangesQuitsWithoutSaving", Situation::Unchanged, {}, Reply::TerminateNow, {}, false},
        QuitCase{"ChangesAreSavedThenQuits", Situation::Changed, {}, Reply::TerminateNow, {}, true},
        QuitCase{"RefusedEditCancels", Situation::EditRefused, {}, Reply::TerminateCancel, {}, false},
        QuitCase{"FailedSaveQuitAnyway", Situation::StoreUnreadable, {1000, 1000}, Reply::TerminateNow, {QStringLiteral("*"), quitQuestion}, false},
        QuitCase{"FailedSaveCancel", Situation::StoreUnreadable, {1000, 1001}, Reply::TerminateCancel, {QStringLiteral("*"), quitQuestion}, false}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cinebrook::testing
