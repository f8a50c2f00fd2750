/*
 * Tests the main window's controller. It combines the search field and playlist filters, sets the
 * window title, removes items from the library or from a playlist after a question, makes
 * thumbnails, imports, handles keys, switches view modes, drives the preview, and saves geometry
 * across runs. Records are made directly in the context, with identifiers from 00000001. Alerts
 * come from a script that must be used up by teardown, and play requests are recorded with all
 * their flags. The geometry test reads what a second process restored.
 */
#include "CatalogueTestSupport.h"
#include "CommandResult.h"
#include "EventLoopWait.h"
#include "ItemSearchField.h"
#include "MainInterface.h"
#include "NotificationCenter.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "TestMovies.h"
#include "UserDefaultsExtension.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Where the build put the main window peer program (defined in a source the build makes).
extern const char* const cinebrookMainWindowPeer;

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;

// Matches items that have at least one related playlist with this identifier.
Predicate inPlaylist(const QString& uniqueId) { return Predicate::any(Predicate::equal(QStringLiteral("rlt_playlist.uniqueId"), uniqueId)); }

// Matches items related to any playlist whose identifier is in the list; a folder node filters
// with this over its children.
Predicate inAnyPlaylist(const QStringList& uniqueIds) {
    QVariantList values;
    for (const QString& uniqueId : uniqueIds) values.append(uniqueId);
    return Predicate::any(Predicate::in(QStringLiteral("rlt_playlist.uniqueId"), values));
}

// Runs the event loop for a while so that anything queued (a delayed button click) happens.
void letEventsRun(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class MainWindowControllerTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        interface_ = std::make_unique<MainInterface>(alerts_);
        // Unlike `LibraryWindowTest`, this fixture keeps the play, open and front flags so tests
        // can check how an item was handed off.
        viewMain().setPlayerHandOff([this](const ObjectRef& record, bool isPlay, bool isOpen, bool isFront) {
            played_.push_back({record, isPlay, isOpen, isFront});
        });
    }
    void TearDown() override {
        // The interface is destroyed first, so alerts shown while it shuts down count against the
        // script as well.
        interface_.reset();
        EXPECT_TRUE(alerts_.allAnswered());
    }

    ViewMain& viewMain() { return interface_->viewMain(); }
    MainWindow& window() { return interface_->mainWindow(); }
    ArrayController& filelist() { return interface_->filelistArrayController(); }
    platform::objectstore::ObjectContext* context() { return interface_->appDelegate().managedObjectContext(); }

    ObjectRef addItem(const QString& title, const QString& filePath = QString()) {
        ObjectRef item = context()->insertObject(u"filelist");
        // Identifiers count from 1, so the first item is "00000001"; they share the space used for
        // playlist identifiers in these tests.
        item->setValue(u"uniqueId", QStringLiteral("%1").arg(++lastId_, 8, 10, QLatin1Char('0')));
        item->setValue(u"title", title);
        // Without a path the item points into "/nowhere/", so its file never exists.
        item->setValue(u"filePath", filePath.isEmpty() ? QStringLiteral("/nowhere/") + title : filePath);
        // Processing pending changes puts the item into the arranged objects at once, so it can be
        // selected or counted as shown.
        context()->processPendingChanges();
        return item;
    }
    ObjectRef addPlaylist(const QString& uniqueId, const QString& title, bool isFolder) {
        ObjectRef node = context()->insertObject(u"playlist");
        node->setValue(u"uniqueId", uniqueId);
        node->setValue(u"title", title);
        node->setValue(u"isFolder", isFolder);
        context()->processPendingChanges();
        return node;
    }
    void select(const std::vector<ObjectRef>& items) { filelist().setSelectedObjects(items); }

    QStringList shownTitles() {
        QStringList titles;
        for (const ObjectRef& item : filelist().arrangedObjects()) titles.append(item->stringValue(u"title"));
        // Sorted so that the comparisons do not depend on the table's sort order.
        titles.sort();
        return titles;
    }
    // Counts every item in the store whatever filter is shown, unlike `arrangedObjects`.
    std::size_t libraryCount() { return interface_->tbArrayController().getAllObjects(QStringLiteral("filelist")).size(); }
    // Counts from the playlist's side of the relation that items hold as `rlt_playlist`.
    std::size_t playlistCount(const ObjectRef& playlist) { return playlist->relatedObjects(u"rlt_filelist").size(); }

    struct PlayRequest {
        ObjectRef record;
        bool isPlay, isOpen, isFront;
    };

    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    std::vector<PlayRequest> played_;
    int lastId_ = 0;
};

TEST_F(MainWindowControllerTest, SearchAndPlaylistFiltersCombineAndTheTitleFollowsTheNode) {
    const ObjectRef road = addPlaylist(QStringLiteral("00000001"), QStringLiteral("Road [*] Trip"), false);
    // Only the two videos are linked to the playlist; "cat photo" stays outside it.
    interface_->fileItemManager().addRelationToPlaylist(road, {addItem(QStringLiteral("cat video")), addItem(QStringLiteral("dog video"))});
    addItem(QStringLiteral("cat photo"));
    window().show();

    ItemSearchField* field = window().searchField();
    field->setText(QStringLiteral("cat"));
    field->searchWithField();
    EXPECT_EQ(shownTitles(), QStringList({"cat photo", "cat video"})) << "search only";
    EXPECT_FALSE(viewMain().searchString().isEmpty());

    viewMain().searchWithPlaylist(QStringLiteral("00000001"), road->stringValue(u"title"), false, inPlaylist(QStringLiteral("00000001")));
    EXPECT_EQ(shownTitles(), QStringList({"cat video"})) << "search AND playlist";
    // "[*]" is Qt's placeholder for the modified mark, so seeing it unchanged proves the title is
    // set as plain text.
    EXPECT_EQ(window().windowHandle()->title(), QStringLiteral("Road [*] Trip")) << "shown as plain text";
    EXPECT_TRUE(viewMain().isSearchWithPlaylist());

    field->clear();
    field->searchWithField();
    EXPECT_EQ(shownTitles(), QStringList({"cat video", "dog video"})) << "playlist only";
    // Clearing the field drops the search predicate completely instead of keeping an empty one.
    EXPECT_FALSE(viewMain().searchPred().has_value());

    field->setText(QStringLiteral("cat"));
    field->searchWithField();
    // An empty identifier and no predicate select the whole library, which keeps the active
    // search.
    viewMain().searchWithPlaylist(QString(), QStringLiteral("Library"), false, std::nullopt);
    EXPECT_EQ(shownTitles(), QStringList({"cat photo", "cat video"})) << "whole library keeps the search";
    EXPECT_EQ(window().windowHandle()->title(), QStringLiteral("Cinebrook"));
    EXPECT_FALSE(viewMain().isSearchWithPlaylist());
}

// The program's name is the title of the whole library, so a new name shows at once there, and
// only there.
TEST_F(MainWindowControllerTest, TheLibrarysTitleFollowsTheNamePreference) {
    const auto title = [this] { return window().windowHandle()->title().toStdString(); };
    window().show();
    prefs::setDefaultStringValue(QStringLiteral("Shelf [*]"), QStringLiteral("optAppName"));
    // The title follows the preference only after events run, hence the wait.
    EXPECT_TRUE(spinUntil([&] { return title() == "Shelf [*]"; })) << title();

    viewMain().searchWithPlaylist(QStringLiteral("00000001"), QStringLiteral("Trips"), false, inPlaylist(QStringLiteral("00000001")));
    prefs::setDefaultStringValue(QStringLiteral("Films"), QStringLiteral("optAppName"));
    QApplication::processEvents();
    EXPECT_EQ(title(), "Trips") << "a playlist keeps its own title";

    viewMain().searchWithPlaylist(QString(), QString(), false, std::nullopt);
    EXPECT_EQ(title(), "Films");
    // An empty name falls back to "Cinebrook".
    prefs::setDefaultStringValue(QString(), QStringLiteral("optAppName"));
    EXPECT_TRUE(spinUntil([&] { return title() == "Cinebrook"; })) << "an empty name: " << title();
}

TEST_F(MainWindowControllerTest, FolderNodeFiltersButRemovingRemovesFromTheLibrary) {
    const ObjectRef folder = addPlaylist(QStringLiteral("00000001"), QStringLiteral("Trips"), true);
    const ObjectRef road = addPlaylist(QStringLiteral("00000002"), QStringLiteral("Road"), false);
    const ObjectRef cat = addItem(QStringLiteral("cat"));
    interface_->fileItemManager().addRelationToPlaylist(road, {cat});
    addItem(QStringLiteral("dog"));

    // A folder filters through its children's predicate, yet it does not count as searching with a
    // playlist.
    viewMain().searchWithPlaylist(QStringLiteral("00000001"), QStringLiteral("Trips"), true, inAnyPlaylist({QStringLiteral("00000002")}));
    EXPECT_EQ(shownTitles(), QStringList({"cat"}));
    EXPECT_FALSE(viewMain().isSearchWithPlaylist());
    // Since the folder is not a playlist, removing takes items out of the library instead.
    EXPECT_FALSE(viewMain().canRemoveItemFromPlaylist());

    select({cat});
    alerts_.script({1000});
    viewMain().removeItem();
    // The question names the program and not the folder.
    EXPECT_EQ(alerts_.shownMessages(), QStringList({"Delete 1 item from Cinebrook?"}));
    // Only "dog" is left, and it is not in Road, so the filtered table shows nothing.
    EXPECT_EQ(libraryCount(), 1u);
    EXPECT_EQ(shownTitles(), QStringList());
}

struct RemoveCase {
    const char* name;
    int itemCount;
    int answer;
    const char* libraryMessage;
    const char* playlistMessage;
};

// Printing only the name keeps gtest's messages about a failing case short.
void PrintTo(const RemoveCase& c, std::ostream* out) { *out << c.name; }

class MainWindowRemoveTest : public MainWindowControllerTest, public ::testing::WithParamInterface<RemoveCase> {
protected:
    std::vector<ObjectRef> selectItems(int count) {
        std::vector<ObjectRef> items;
        for (int i = 0; i < count; ++i) items.push_back(addItem(QStringLiteral("item %1").arg(i)));
        // One extra unselected item shows that removing leaves others alone.
        addItem(QStringLiteral("not selected"));
        select(items);
        return items;
    }
};

TEST_P(MainWindowRemoveTest, FromTheLibraryAsksWithTheCountAndTheProgramName) {
    const RemoveCase& c = GetParam();
    selectItems(c.itemCount);
    alerts_.script({c.answer});
    viewMain().removeItemFromApp();

    ASSERT_EQ(alerts_.shown().size(), 1u);
    const Alert& asked = alerts_.shown().front();
    EXPECT_EQ(asked.messageText, QString::fromUtf8(c.libraryMessage));
    EXPECT_EQ(asked.informativeText, QStringLiteral("Original file is not deleted."));
    EXPECT_EQ(asked.buttonTitles, QStringList({"Delete", "Cancel"}));
    EXPECT_EQ(asked.iconName, QStringLiteral("icon_alert_item_delete"));
    // Deleting (1000) leaves only the unselected item; cancelling (1001) keeps all `itemCount`
    // items plus that one, for example 2 + 1 = 3.
    const std::size_t kept = c.answer == 1000 ? 1u : static_cast<std::size_t>(c.itemCount) + 1;
    EXPECT_EQ(libraryCount(), kept);
    EXPECT_EQ(filelist().arrangedObjects().size(), kept);
}

TEST_P(MainWindowRemoveTest, FromTheShownPlaylistAsksWithItsTitleAndKeepsTheItems) {
    const RemoveCase& c = GetParam();
    const ObjectRef road = addPlaylist(QStringLiteral("00000001"), QStringLiteral("Road Trip"), false);
    const std::vector<ObjectRef> items = selectItems(c.itemCount);
    interface_->fileItemManager().addRelationToPlaylist(road, items);
    viewMain().searchWithPlaylist(QStringLiteral("00000001"), QStringLiteral("Road Trip"), false, inPlaylist(QStringLiteral("00000001")));
    // Selecting again after showing the playlist, since rearranging for the filter may change the
    // selection.
    select(items);

    alerts_.script({c.answer});
    viewMain().removeItem();

    ASSERT_EQ(alerts_.shown().size(), 1u);
    const Alert& asked = alerts_.shown().front();
    EXPECT_EQ(asked.messageText, QString::fromUtf8(c.playlistMessage));
    EXPECT_EQ(asked.informativeText, QStringLiteral("Delete from only playlist."));
    EXPECT_EQ(asked.buttonTitles, QStringList({"Delete", "Cancel"}));
    EXPECT_EQ(asked.iconName, QStringLiteral("icon_alert_playlist"));
    const bool removed = c.answer == 1000;
    // Deleting only removes the relation: the playlist empties while the library still holds every
    // item.
    EXPECT_EQ(playlistCount(road), removed ? 0u : static_cast<std::size_t>(c.itemCount));
    EXPECT_EQ(filelist().arrangedObjects().size(), removed ? 0u : static_cast<std::size_t>(c.itemCount));
    EXPECT_EQ(libraryCount(), static_cast<std::size_t>(c.itemCount) + 1) << "the library keeps every item";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MainWindowRemoveTest,
    ::testing::Values(RemoveCase{"OneDeleted", 1, 1000, "Delete 1 item from Cinebrook?", "Delete 1 item from \"Road Trip\"?"},
                      RemoveCase{"TwoDeleted", 2, 1000, "Delete 2 items from Cinebrook?", "Delete 2 items from \"Road Trip\"?"},
                      RemoveCase{"TwoCancelled", 2, 1001, "Delete 2 items from Cinebrook?", "Delete 2 items from \"Road Trip\"?"}),
    [](const ::testing::TestParamInfo<RemoveCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowControllerTest, ShownPlaylistThatWasDeletedIsReportedAndNothingIsRemoved) {
    const ObjectRef road = addPlaylist(QStringLiteral("00000001"), QStringLiteral("Road"), false);
    const ObjectRef cat = addItem(QStringLiteral("cat"));
    interface_->fileItemManager().addRelationToPlaylist(road, {cat});
    viewMain().searchWithPlaylist(QStringLiteral("00000001"), QStringLiteral("Road"), false, inPlaylist(QStringLiteral("00000001")));
    select({cat});
    // The list is not arranged again after the deletion, so the selection still points into a
    // playlist that no longer exists.
    context()->deleteObject(road);  // by the tree, before the list was arranged again

    alerts_.script({1000});
    viewMain().removeItem();
    ASSERT_EQ(alerts_.shown().size(), 1u);
    const Alert& reported = alerts_.shown().front();
    EXPECT_EQ(reported.messageText, QStringLiteral("Playlist is not found"));
    EXPECT_EQ(reported.informativeText, QString());
    // A lone Cancel button: the report can only be dismissed.
    EXPECT_EQ(reported.buttonTitles, QStringList({"Cancel"}));
    EXPECT_EQ(reported.iconName, QStringLiteral("icon_alert"));
    // Nothing was removed; the item stays in the library.
    EXPECT_EQ(libraryCount(), 1u);
}

struct ThumbnailCase {
    const char* name;
    int selected;
    // The deque gives answers in order, so the Fifty case's single answer goes to the failure
    // report because no question comes first.
    std::deque<int> answers;  // the size question (when asked), then the report of failures
    bool asked;
    bool made;
};

void PrintTo(const ThumbnailCase& c, std::ostream* out) { *out << c.name; }

class MainWindowThumbnailsTest : public MainWindowControllerTest, public ::testing::WithParamInterface<ThumbnailCase> {};

// The items' files are missing, so every thumbnail fails: the notice goes out all the same.
TEST_P(MainWindowThumbnailsTest, AsksAboveFiftyAndTellsTheViewsAfterwards) {
    const ThumbnailCase& c = GetParam();
    std::vector<ObjectRef> items;
    for (int i = 0; i < c.selected; ++i) items.push_back(addItem(QStringLiteral("item %1").arg(i)));
    select(items);
    int notices = 0;
    // It starts pointing at `notices` so that a null afterwards proves the notice itself carried a
    // null sender.
    const void* noticeSender = &notices;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver("itemInfoDidChanged", nullptr, [&](const platform::Notification& notice) {
        ++notices;
        noticeSender = notice.sender;
    });

    alerts_.script(c.answers);
    viewMain().createItemThumbsImage();
    // The observer is removed before the checks so that later notices cannot change the counts,
    // and before the captured locals go out of scope.
    center.removeObserver(token);

    QStringList expected;
    // The question comes only above 50: 50 items create without asking, and 51 ask with the count
    // in the message.
    if (c.asked) expected.append(QStringLiteral("Creating over 50 (%1) thumbnails.\nContinue create?").arg(c.selected));
    if (c.made) expected.append(QStringLiteral("Can not create some images."));
    EXPECT_EQ(alerts_.shownMessages(), expected);
    if (c.asked) {
        EXPECT_EQ(alerts_.shown().front().informativeText, QStringLiteral("It needs much time for creating."));
        EXPECT_EQ(alerts_.shown().front().buttonTitles, QStringList({"Create", "Cancel"}));
    }
    // The notice goes out once after a creation run even though every image failed, and not at all
    // after Cancel.
    EXPECT_EQ(notices, c.made ? 1 : 0);
    if (c.made) {
        EXPECT_EQ(noticeSender, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, MainWindowThumbnailsTest,
    ::testing::Values(ThumbnailCase{"Fifty", 50, {1000}, false, true},
                      ThumbnailCase{"FiftyOneCreate", 51, {1000, 1000}, true, true},
                      ThumbnailCase{"FiftyOneCancel", 51, {1001}, true, false}),
    [](const ::testing::TestParamInfo<ThumbnailCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowControllerTest, CommandsWithoutSelectionDoNothing) {
    addItem(QStringLiteral("cat"));
    // Each command needs a selection; with none, none of them plays, asks or removes anything.
    viewMain().playItem();
    viewMain().removeItem();
    viewMain().createItemThumbsImage();
    viewMain().showItemInFinder();
    EXPECT_TRUE(played_.empty());
    EXPECT_TRUE(alerts_.shown().empty());
    EXPECT_EQ(libraryCount(), 1u);
}

struct ImportCase {
    const char* name;
    bool isFolder;
    std::deque<int> answers;
    bool linked;
};

void PrintTo(const ImportCase& c, std::ostream* out) { *out << c.name; }

class MainWindowImportTest : public MainWindowControllerTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(MainWindowImportTest, NewItemsAppearWithinTheShownNode) {
    const ImportCase& c = GetParam();
    platform::testpeers::ScratchFolder scratch;
    const QString movie = QString::fromStdString((scratch.path() / "clip.mp4").string());
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testMovie("clip.mp4").string()), movie));
    const ObjectRef node = addPlaylist(QStringLiteral("00000001"), QStringLiteral("Road"), c.isFolder);
    // A folder node without a predicate shows the whole library.
    const auto predicate = c.isFolder ? std::optional<Predicate>() : std::optional(inPlaylist(QStringLiteral("00000001")));
    viewMain().searchWithPlaylist(QStringLiteral("00000001"), QStringLiteral("Road"), c.isFolder, predicate);
    // The library starts empty, so the shown node's filter has nothing to show before the import.
    ASSERT_TRUE(filelist().arrangedObjects().empty());

    alerts_.script(c.answers);
    // For a plain playlist, the import asks whether to add the new item to it, and 1000 agrees; a
    // folder never asks.
    viewMain().importItemWithFilePaths({movie});

    EXPECT_EQ(alerts_.shown().size(), c.answers.size());
    EXPECT_EQ(libraryCount(), 1u);
    // Only the playlist case links the item; in the folder case it joins the library alone.
    EXPECT_EQ(playlistCount(node), c.linked ? 1u : 0u);
    // The item shows in both cases: linked into the playlist, or shown by the folder's
    // whole-library view.
    EXPECT_EQ(shownTitles(), QStringList({"clip.mp4"})) << "the filter was applied again";
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, MainWindowImportTest,
    ::testing::Values(ImportCase{"PlaylistAdd", false, {1000}, true}, ImportCase{"FolderWithoutQuestion", true, {}, false}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowControllerTest, SpacePlaysUnlessTypedIntoTheSearchField) {
    const ObjectRef cat = addItem(QStringLiteral("cat"));
    select({cat});
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    ItemSearchField* field = window().searchField();
    EXPECT_EQ(QApplication::focusWidget(), field) << "the search field starts with the focus";

    // The space is typed as text, so it must not trigger play while the search field has focus.
    QTest::keyClicks(field, QStringLiteral("c a"));  // both words match, so the item stays selected
    // Gives any queued reaction to the key presses time to run before the checks.
    letEventsRun(300);
    EXPECT_EQ(field->text(), QStringLiteral("c a"));
    EXPECT_TRUE(played_.empty());

    FilelistTableView& table = interface_->filelistTableView();
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_Space);
    // Space in the table plays the selected item, through a queued call, hence the wait.
    ASSERT_TRUE(spinUntil([this] { return !played_.empty(); }));
    EXPECT_EQ(played_.size(), 1u);
    EXPECT_EQ(played_.front().record, cat);
    // Space sends the item with play and open set and front cleared.
    EXPECT_TRUE(played_.front().isPlay);
    EXPECT_TRUE(played_.front().isOpen);
    EXPECT_FALSE(played_.front().isFront);
}

TEST_F(MainWindowControllerTest, ViewModeIsStoredAndSelectsThePagesAndButtonImages) {
    struct Step {
        QToolButton* button;
        int index;
        const char* tableImage;
        const char* gridImage;
    };
    // Grid is index 1 and table index 0; grid is clicked first so that each step is a change away
    // from the start state.
    const Step steps[] = {{window().btnTabViewMainGrid(), 1, "btn_view_table_off", "btn_view_grid_on"},
                          {window().btnTabViewMainTable(), 0, "btn_view_table_on", "btn_view_grid_off"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.index);
        step.button->click();
        // The mode is written to the preferences at once, not only when quitting.
        EXPECT_EQ(prefs::defaultIntValue(QStringLiteral("optTabViewMainIndex")), step.index);
        // All three stacks switch together to the same page index.
        for (QStackedWidget* stack : {window().tabViewMainResult(), window().tabViewMainStatus(), window().tabViewMainSlider()})
            EXPECT_EQ(stack->currentIndex(), step.index) << stack->objectName().toStdString();
        EXPECT_EQ(window().btnTabViewMainTable()->property("imageName").toString(), QString::fromUtf8(step.tableImage));
        EXPECT_EQ(window().btnTabViewMainGrid()->property("imageName").toString(), QString::fromUtf8(step.gridImage));
    }
    EXPECT_EQ(window().tabViewMainResult()->currentWidget(), window().tablePage());

    // Index 1 is stored through the controller, then a new interface is built to show that it is
    // read back at start.
    viewMain().changeTabViewMainIndex(1);
    interface_.reset();
    interface_ = std::make_unique<MainInterface>(alerts_);
    EXPECT_EQ(window().tabViewMainResult()->currentWidget(), window().gridPage()) << "a new start shows the stored mode";
    EXPECT_EQ(window().btnTabViewMainGrid()->property("imageName").toString(), QStringLiteral("btn_view_grid_on"));
}

TEST_F(MainWindowControllerTest, PreviewFollowsTheSelectionAndItemCommandsFollowIt) {
    platform::testpeers::ScratchFolder scratch;
    const QString existing = QString::fromStdString((scratch.path() / "present.mp4").string());
    QFile file(existing);
    // Opening for writing creates an empty file, which is enough for the item to count as
    // existing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const ObjectRef present = addItem(QStringLiteral("present"), existing);
    const ObjectRef gone = addItem(QStringLiteral("gone"));
    // The first action of the file list's context menu is the play command; with nothing selected
    // it is disabled.
    QAction* play = interface_->cmFilelist()->actions().at(0);
    EXPECT_FALSE(play->isEnabled());

    struct Shown {
        bool hasImage, isExist;
        QString uniqueId;
    };
    std::vector<Shown> shown;
    // The sink is called once for each selection change, with the preview picture, whether the
    // file exists and the item's identifier.
    viewMain().setPreviewSink([&](const QIcon& image, bool isExist, const QString& uniqueId) { shown.push_back({!image.isNull(), isExist, uniqueId}); });
    select({present});
    select({gone});
    select({});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(shown[0].hasImage && shown[0].isExist && shown[0].uniqueId == present->stringValue(u"uniqueId"));
    // An item whose file is missing still gets a picture, but is marked as not existing.
    EXPECT_TRUE(shown[1].hasImage && !shown[1].isExist && shown[1].uniqueId == gone->stringValue(u"uniqueId"));
    // An empty selection sends no picture and an empty identifier.
    EXPECT_TRUE(!shown[2].hasImage && !shown[2].isExist && shown[2].uniqueId.isEmpty());
    EXPECT_FALSE(viewMain().hasImagePreview());
    EXPECT_FALSE(play->isEnabled());

    // The play command and the preview come back with the next selection.
    select({present});
    EXPECT_TRUE(viewMain().hasImagePreview());
    EXPECT_TRUE(play->isEnabled());
}

::testing::AssertionResult isCentred(const QWidget& window) {
    // Allows two pixels each way, since window decorations and rounding can shift the centre
    // slightly.
    const QPoint offset = window.geometry().center() - window.screen()->availableGeometry().center();
    if (std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "off the centre by " << offset.x() << ", " << offset.y();
}

// A fresh user has no stored frame, so the window starts centred on its screen.
TEST_F(MainWindowControllerTest, WithoutStoredGeometryTheWindowIsCentred) { EXPECT_TRUE(isCentred(window())); }

// What a second run of the program restored, as "frame x y w h" and "spvMain a b" lines
// (Qt's own remarks on the same output left out).
std::string restoredInAnotherProcess() {
    // The peer gets its own copies of the config and data locations, so it reads what this process
    // saved, and runs offscreen so it needs no display.
    auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(),
                                                   "XDG_DATA_HOME=" + privateDataFolder().toStdString(),
                                                   "QT_QPA_PLATFORM=offscreen", cinebrookMainWindowPeer});
    // A non-zero exit fails here and prints the peer's whole output.
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::istringstream lines(result.output);
    std::string restored;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("frame ") || line.starts_with("spv")) restored += line + '\n';
    return restored;
}

// Builds a line such as "spvMain 300 690" in the same form the peer prints.
std::string sizesLine(const char* name, const QSplitter* splitter) {
    std::ostringstream line;
    line << name;
    for (int size : splitter->sizes()) line << ' ' << size;
    return line.str();
}

TEST_F(MainWindowControllerTest, ClosingSavesFrameAndSplitsForTheNextRun) {
    window().show();
    // The geometry is set after showing, because showing may place the window itself.
    window().setGeometry(40, 30, 1000, 700);
    QCoreApplication::processEvents();
    window().spvMain()->setSizes({300, 690});
    window().spvNavi()->setSizes({200, 400});
    window().spvHead()->setSizes({400, 280});
    // Lets the splitters settle, since they may adjust the requested sizes to fit their widgets.
    QCoreApplication::processEvents();
    // The expected splitter lines are read back from the splitters after they settle, not copied
    // from the requested sizes.
    std::ostringstream expected;
    expected << "frame 40 30 1000 700\n"
             << sizesLine("spvMain", window().spvMain()) << '\n'
             << sizesLine("spvNavi", window().spvNavi()) << '\n'
             << sizesLine("spvHead", window().spvHead()) << '\n';
    // The first pane of the main splitter must keep exactly the requested 300.
    EXPECT_EQ(window().spvMain()->sizes().front(), 300);

    // Closing the window saves the frame and splits, which the peer then restores and prints.
    EXPECT_TRUE(window().close());
    EXPECT_EQ(restoredInAnotherProcess(), expected.str());
}

}  // namespace
}  // namespace cinebrook::testing
