/*
 * Drives Cinebrook's library window as the program builds it and tests the playlist tree: adding,
 * selecting, renaming and deleting nodes, drops onto rows, the submenus that list playlists, label
 * colours, and what one run leaves for the next. Each test gets a fresh MainInterface from SetUp,
 * over the user state FreshUserTest prepares. Playlist nodes and library items are made directly
 * in the object store, and settle() must run before the tree is read so that it sees them. Tests
 * act through real widgets, QTest mouse and key events or the tree's own methods, and read results
 * from the store, the filelist controller's arranged objects and the window title. The last test
 * stores state, destroys the interface and reads what a second process restores.
 */
#include "CatalogueTestSupport.h"
#include "CellAttributeExtension.h"
#include "EventLoopWait.h"
#include "FilelistPasteboard.h"
#include "ImageAndTextCell.h"
#include "MainInterface.h"
#include "PlaylistTreeRules.h"
#include "CommandResult.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"
#include "TestMovies.h"
#include "UserDefaultsExtension.h"
#include "Defaults.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

// Defined elsewhere in the build. It names the program that reportOfAnotherProcess runs.
extern const char* const cinebrookPlaylistPeer;

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;
using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;

// Hands a drop to the tree the way its viewport does once the platform has delivered it.
struct DropDelivery : PlaylistOutlineView {
    // dropEvent is protected, but a derived struct may take a pointer to it through its own name
    // and call it on any PlaylistOutlineView. The tree's real drop handler then runs without a
    // platform drag loop.
    static void drop(PlaylistOutlineView& tree, QDropEvent& event) { (tree.*(&DropDelivery::dropEvent))(&event); }
};

// The library window as the program makes it, with playlist nodes and library items made
// straight in the store.
class PlaylistTreeTest : public FreshUserTest {
protected:
    void SetUp() override {
        // The base runs first, so the interface is built over the user state it prepares.
        FreshUserTest::SetUp();
        makeInterface();
    }
    // The interface is destroyed here, while alerts_ and scratch_, which it may still use, are
    // alive.
    void TearDown() override { interface_.reset(); }

    // Also used after interface_.reset() to open the window again the way the next run of the
    // program would. The fixed 1000 by 700 size leaves room for every row. processEvents lets
    // showing and layout finish, so rows have visual rectangles.
    void makeInterface() {
        interface_ = std::make_unique<MainInterface>(alerts_);
        window().resize(1000, 700);
        window().show();
        QApplication::processEvents();
    }

    MainWindow& window() { return interface_->mainWindow(); }
    PlaylistOutlineView& tree() { return interface_->olvPlaylist(); }
    ObjectContext& context() { return *interface_->appDelegate().managedObjectContext(); }
    ArrayController& filelist() { return interface_->filelistArrayController(); }

    // Makes a playlist node directly in the store, collapsed. Identifiers start at 101: the first
    // call turns nodeNumber_ from 0 to 1 and gives "00000101". This keeps them clear of the
    // "00000001" that the tree hands out on an empty catalogue. The parent must already be in
    // nodes_.
    ObjectRef node(const std::string& title, bool isFolder, const std::string& parent, int index) {
        ObjectRef record = context().insertObject(u"playlist");
        record->setValue(u"title", QString::fromStdString(title));
        record->setValue(u"uniqueId", QStringLiteral("%1").arg(++nodeNumber_ + 100, 8, 10, QLatin1Char('0')));
        record->setValue(u"isFolder", isFolder);
        record->setValue(u"isExpand", false);
        record->setValue(u"index", index);
        if (!parent.empty()) record->setRelatedObject(u"parent", nodes_.at(parent));
        nodes_[title] = record;
        return record;
    }
    ObjectRef item(const std::string& title, const std::vector<std::string>& playlists = {}) {
        // Makes a library item linked to each named playlist through rlt_playlist. linkedTitles
        // reads the same links back through the playlist's rlt_filelist. Item identifiers count up
        // from "00000001".
        ObjectRef record = context().insertObject(u"filelist");
        record->setValue(u"title", QString::fromStdString(title));
        record->setValue(u"uniqueId", QStringLiteral("%1").arg(++itemNumber_, 8, 10, QLatin1Char('0')));
        for (const std::string& playlist : playlists) record->addRelatedObject(u"rlt_playlist", nodes_.at(playlist));
        items_[title] = record;
        return record;
    }
    // Top (folder): Inner (folder): Deep [a]; Near [b]; Empty (folder); Loose [c]; and item d.
    void makeLibrary() {
        node("Top", true, "", 1);
        node("Inner", true, "Top", 1);
        node("Deep", false, "Inner", 1);
        node("Near", false, "Top", 2);
        node("Empty", true, "", 2);
        node("Loose", false, "", 3);
        item("a", {"Deep"});
        item("b", {"Near"});
        item("c", {"Loose"});
        item("d");
        // Without this the tree would not yet show the new rows.
        settle();
    }
    void settle() {
        // The store's pending changes are processed first so that its change notifications are
        // posted. The event pass then lets the tree and the window react to them.
        context().processPendingChanges();
        QApplication::processEvents();
    }

    // Sorted, so comparisons do not depend on the controller's arrangement order.
    QStringList shownTitles() {
        QStringList titles;
        for (const ObjectRef& record : filelist().arrangedObjects()) titles.append(record->stringValue(u"title"));
        titles.sort();
        return titles;
    }
    // indexBelow walks only visible rows, so children of collapsed folders are left out. For
    // example, just after makeLibrary this gives Top, Empty, Loose.
    QStringList rowTitles() {
        QStringList titles;
        for (QModelIndex index = tree().model()->index(0, 0); index.isValid(); index = tree().indexBelow(index))
            titles.append(index.data().toString());
        return titles;
    }
    QPoint rowCentre(const std::string& title) {
        const QModelIndex index = indexOf(title);
        // A row scrolled out of view has a visualRect outside the viewport, so the row is brought
        // into view first.
        tree().scrollTo(index);
        return tree().visualRect(index).center();
    }
    // Gives the first visible row with that title. A hidden or absent row records a non-fatal
    // failure and gives an invalid index, so the test goes on.
    QModelIndex indexOf(const std::string& title) {
        for (QModelIndex index = tree().model()->index(0, 0); index.isValid(); index = tree().indexBelow(index))
            if (index.data().toString() == QString::fromStdString(title)) return index;
        ADD_FAILURE() << title << " is not a row";
        return {};
    }
    void click(const std::string& title) { QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, rowCentre(title)); }
    void expandAll() { tree().expandAll(); }
    QStringList linkedTitles(const std::string& playlist) {
        QStringList titles;
        for (const ObjectRef& record : nodes_.at(playlist)->relatedObjects(u"rlt_filelist"))
            titles.append(record->stringValue(u"title"));
        titles.sort();
        return titles;
    }
    // A drop delivered to the tree as the window system delivers it, at a point of its rows.
    bool dropAt(const QPoint& point, QMimeData& data, Qt::DropActions offered) {
        // The event starts out not accepted, so the result is true only when the tree's handler
        // accepts the drop.
        QDropEvent drop(QPointF(point), offered, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        DropDelivery::drop(tree(), drop);
        return drop.isAccepted();
    }

    platform::testpeers::ScratchFolder scratch_;
    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    std::map<std::string, ObjectRef> nodes_;
    std::map<std::string, ObjectRef> items_;
    int nodeNumber_ = 0;
    int itemNumber_ = 0;
};

TEST_F(PlaylistTreeTest, ANewPlaylistOnAnEmptyTreeGoesToTheTopWithTheFirstIdentifierAndIsEdited) {
    // With nothing selected, only adding is possible.
    EXPECT_TRUE(interface_->btnAddPlaylist()->isEnabled());
    EXPECT_FALSE(interface_->btnRemovePlaylist()->isEnabled());
    interface_->btnAddPlaylist()->click();
    const ObjectRef created = tree().selectedNode();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->stringValue(u"title"), "New Playlist");
    // The first identifier on an empty catalogue is 1, padded to eight digits. The counter
    // preference is left at the same number.
    EXPECT_EQ(created->stringValue(u"uniqueId"), "00000001");
    EXPECT_EQ(created->integerValue(u"index"), 1);
    EXPECT_FALSE(created->boolValue(u"isFolder"));
    EXPECT_FALSE(created->relatedObject(u"parent"));
    EXPECT_EQ(prefs::defaultIntValue(QStringLiteral("optUniqueNoForPlist")), 1);
    EXPECT_TRUE(tree().isEditingTitle());
    EXPECT_TRUE(interface_->btnRemovePlaylist()->isEnabled());
}

TEST_F(PlaylistTreeTest, NewNodesArePlacedByTheSelectedRow) {
    node("One", false, "", 4);
    node("Two", false, "", 7);
    node("Folder", true, "", 2);
    node("Inside", false, "Folder", 3);
    settle();
    // Cases run in order against the same tree, so each one sees the nodes that earlier cases
    // made.
    struct Case {
        const char* selected;  // "" for none
        bool folder;
        const char* parent;    // "" for the top level
        int index;
    };
    // Traced: the top-level indexes are 4, 7 and 2, so the first gets 8. Folder holds only Inside
    // (3), so the second gets 4. The folder case then goes into Folder after that playlist, with
    // 5. The top level now reaches 8, so the last gets 9.
    const Case cases[] = {
        {"", false, "", 8},              // highest top-level index + 1
        {"Inside", false, "Folder", 4},  // a playlist in a folder: into that folder, last
        {"Folder", true, "Folder", 5},   // a folder: into it
        {"One", false, "", 9},           // a top-level playlist: the top level
    };
    for (const Case& made : cases) {
        if (*made.selected) {
            // Folder may be collapsed, and a row inside a collapsed folder cannot be selected.
            tree().expandAll();
            tree().selectRowOfItem(nodes_.at(made.selected));
        } else {
            tree().selectRowOff();
        }
        // Each new node becomes the selection and opens its title for editing; the checks below
        // rely on both.
        made.folder ? tree().addFolder() : tree().addPlaylist();
        const ObjectRef created = tree().selectedNode();
        ASSERT_TRUE(created) << made.selected;
        EXPECT_EQ(created->stringValue(u"title"), made.folder ? "New Folder" : "New Playlist");
        const ObjectRef parent = created->relatedObject(u"parent");
        EXPECT_EQ(parent ? parent->stringValue(u"title") : QString(), QString::fromLatin1(made.parent)) << made.selected;
        EXPECT_EQ(created->integerValue(u"index"), made.index) << made.selected;
        EXPECT_TRUE(tree().isEditingTitle()) << made.selected;
    }
}

TEST_F(PlaylistTreeTest, WithoutACounterTheIdentifierFollowsTheHighestStoredOne) {
    // Overwrites the identifier that node() gave, so 41 is the highest stored one. A fresh user
    // has no counter, so the next identifier is 41 + 1.
    node("Stored", false, "", 1)->setValue(u"uniqueId", QStringLiteral("00000041"));
    settle();
    tree().addPlaylist();
    EXPECT_EQ(tree().selectedNode()->stringValue(u"uniqueId"), "00000042");
}

TEST_F(PlaylistTreeTest, SelectingANodeShowsThePlaylistsBeneathItAndTitlesTheWindow) {
    makeLibrary();
    expandAll();
    EXPECT_EQ(shownTitles(), QStringList({"a", "b", "c", "d"}));
    // A folder shows the items of every playlist beneath it: a through Deep, two levels down, and
    // b through Near.
    click("Top");
    EXPECT_EQ(shownTitles(), QStringList({"a", "b"}));
    EXPECT_EQ(window().windowTitle(), "Top");
    EXPECT_FALSE(interface_->viewMain().isSearchWithPlaylist()) << "a folder is shown";
    // A folder with no playlists shows nothing.
    click("Empty");
    EXPECT_TRUE(shownTitles().isEmpty());
    click("Deep");
    EXPECT_EQ(shownTitles(), QStringList({"a"}));
    EXPECT_EQ(window().windowTitle(), "Deep");
    EXPECT_TRUE(interface_->viewMain().isSearchWithPlaylist());

    int arrangements = 0;
    // Connected only now, so the count covers just the repeated click below.
    QObject::connect(&filelist(), &ArrayController::arrangedObjectsChanged, [&arrangements] { ++arrangements; });
    click("Deep");
    EXPECT_EQ(arrangements, 0) << "the shown row selected again does not filter again";
    // With no selection the whole library is shown under the program's name.
    tree().selectRowOff();
    EXPECT_EQ(shownTitles(), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(window().windowTitle(), "Cinebrook");
}

// Whatever changes the selected row, the window shows that row's items under its title, or the
// whole library under the program's name when no row is selected, filtering once.
class PlaylistTreeSelectionTest;

// change is a member of the fixture, called on it through this member pointer. shownItems holds
// the sorted titles joined by single spaces.
struct SelectionChange {
    const char* name;
    const char* selectedBefore;
    void (PlaylistTreeSelectionTest::*change)();
    const char* selectedAfter;  // "" for none
    std::string shownItems;  // titles, by name
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SelectionChange& change, std::ostream* out) { *out << change.name; }

class PlaylistTreeSelectionTest : public PlaylistTreeTest, public ::testing::WithParamInterface<SelectionChange> {
public:
    void clickEmptySpace() {
        // A point near the bottom of the viewport, in the rows' column. The assertion proves that
        // it hits no row.
        const QPoint below(rowCentre("Loose").x(), tree().viewport()->height() - 5);
        ASSERT_FALSE(tree().indexAt(below).isValid());
        QTest::mouseClick(tree().viewport(), Qt::LeftButton, {}, below);
    }
    // A control-click on the row that is already selected deselects it.
    void controlClickTheSelectedRow() { QTest::mouseClick(tree().viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre("Loose")); }
    void clickTheAddButton() { interface_->btnAddPlaylist()->click(); }
    void addFolder() { tree().addFolder(); }
    void pressHome() { QTest::keyClick(&tree(), Qt::Key_Home); }
    void pressEnd() { QTest::keyClick(&tree(), Qt::Key_End); }
    void pressUp() { QTest::keyClick(&tree(), Qt::Key_Up); }
    void secondaryClickLoose() {
        QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, rowCentre("Loose"));
        // The context menu opened by the click is hidden so it does not stay open over later
        // steps.
        interface_->cmPlaylist()->hide();
    }
    void showLoose() { tree().showItem(nodes_.at("Loose")); }
    void showNoPlaylist() { tree().showItem(nullptr); }
};

TEST_P(PlaylistTreeSelectionTest, TheWindowShowsTheSelectedRow) {
    makeLibrary();
    // Sets the starting selection. The assertion shows it took effect before the change under
    // test.
    click(GetParam().selectedBefore);
    ASSERT_EQ(window().windowTitle().toStdString(), GetParam().selectedBefore);
    int arrangements = 0;
    // Connected after the starting click, so only the change's own filtering is counted. Exactly 1
    // is expected.
    QObject::connect(&filelist(), &ArrayController::arrangedObjectsChanged, [&arrangements] { ++arrangements; });

    (this->*GetParam().change)();
    settle();

    const std::string selectedAfter = GetParam().selectedAfter;
    const ObjectRef selected = tree().selectedNode();
    EXPECT_EQ(selected ? selected->stringValue(u"title").toStdString() : "", selectedAfter);
    EXPECT_EQ(window().windowTitle().toStdString(), selectedAfter.empty() ? "Cinebrook" : selectedAfter);
    EXPECT_EQ(shownTitles().join(u' ').toStdString(), GetParam().shownItems);
    EXPECT_EQ(arrangements, 1) << "one hand-over to the window";
    // The remove button follows the selection: it is enabled exactly when a node is selected.
    EXPECT_EQ(interface_->btnRemovePlaylist()->isEnabled(), selected != nullptr);
}

const char* const everyItem = "a b c d";

// Traced cases: Home from Loose selects Top, a folder, which shows a and b. Up from Loose lands on
// Empty, which shows nothing. A new playlist holds no items yet, so it shows nothing. The lambda
// makes each case's name its test name.
INSTANTIATE_TEST_SUITE_P(
    Changes, PlaylistTreeSelectionTest,
    ::testing::Values(
        SelectionChange{"ClickOnEmptySpace", "Loose", &PlaylistTreeSelectionTest::clickEmptySpace, "", everyItem},
        SelectionChange{"ControlClickOnTheSelectedRow", "Loose", &PlaylistTreeSelectionTest::controlClickTheSelectedRow, "",
                        everyItem},
        SelectionChange{"NewPlaylist", "Loose", &PlaylistTreeSelectionTest::clickTheAddButton, "New Playlist", ""},
        SelectionChange{"NewFolder", "Top", &PlaylistTreeSelectionTest::addFolder, "New Folder", ""},
        SelectionChange{"HomeKey", "Loose", &PlaylistTreeSelectionTest::pressHome, "Top", "a b"},
        SelectionChange{"EndKey", "Top", &PlaylistTreeSelectionTest::pressEnd, "Loose", "c"},
        SelectionChange{"UpKey", "Loose", &PlaylistTreeSelectionTest::pressUp, "Empty", ""},
        SelectionChange{"SecondaryClick", "Top", &PlaylistTreeSelectionTest::secondaryClickLoose, "Loose", "c"},
        SelectionChange{"ShowInPlaylist", "Top", &PlaylistTreeSelectionTest::showLoose, "Loose", "c"},
        SelectionChange{"NoPlaylist", "Top", &PlaylistTreeSelectionTest::showNoPlaylist, "", everyItem}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistTreeTest, ThePressThatStartsADragShowsThePressedRow) {
    makeLibrary();
    click("Top");
    // The press alone, with no release, already selects the row and filters the window.
    QTest::mousePress(tree().viewport(), Qt::LeftButton, {}, rowCentre("Loose"));
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Loose"));
    EXPECT_EQ(shownTitles().join(u' ').toStdString(), "c");
    EXPECT_EQ(window().windowTitle().toStdString(), "Loose");
    // Releasing finishes the press so no mouse state is left behind.
    QTest::mouseRelease(tree().viewport(), Qt::LeftButton, {}, rowCentre("Loose"));
}

TEST_F(PlaylistTreeTest, RenamingTheShownNodeRetitlesTheWindow) {
    makeLibrary();
    click("Loose");
    tree().editSelectedRow();
    auto* editor = tree().findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // Qt reads "[*]" in a widget title as the modified-state placeholder. The native window
    // handle's title is therefore checked, and the literal text must arrive there.
    editor->setText(QStringLiteral("Loose [*] Ends"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return nodes_.at("Loose")->stringValue(u"title") == "Loose [*] Ends"; }));
    EXPECT_TRUE(spinUntil([this] { return window().windowHandle()->title() == "Loose [*] Ends"; }))
        << window().windowHandle()->title().toStdString();

    // A node that is not shown leaves the title alone.
    nodes_.at("Top")->setValue(u"title", QStringLiteral("Summit"));
    settle();
    EXPECT_EQ(window().windowHandle()->title().toStdString(), "Loose [*] Ends");
}

TEST_F(PlaylistTreeTest, WithoutStoredPreferencesTheLibraryIsShown) {
    makeLibrary();
    // The program's quit path stores the tree's state. It must answer TerminateNow, or the next
    // run would not open from the stored state.
    ASSERT_EQ(interface_->appDelegate().applicationShouldTerminate(), Cinebrook_AppDelegate::TerminateReply::TerminateNow);
    interface_.reset();
    // A catalogue carried over to a new account, or preferences deleted: no stored row.
    prefs::preferences().removeValue("optLastSelectedIndexForPlaylist");
    ASSERT_TRUE(prefs::preferences().userValue("optLastSelectedIndexForPlaylist").isNull());
    makeInterface();
    EXPECT_EQ(rowTitles().join(u' ').toStdString(), "Top Empty Loose");
    EXPECT_FALSE(tree().selectedNode());
    EXPECT_EQ(shownTitles().join(u' ').toStdString(), "a b c d");
    EXPECT_EQ(window().windowTitle().toStdString(), "Cinebrook");
}

TEST_F(PlaylistTreeTest, DeletingAFolderTakesItsSubtreeAndKeepsTheItems) {
    makeLibrary();
    expandAll();
    click("Top");
    // The second button cancels the deletion, so the subtree stays.
    alerts_.script({secondButtonAnswer});
    tree().removeItem();
    EXPECT_FALSE(nodes_.at("Deep")->isDeleted()) << "cancelled";
    alerts_.script({firstButtonAnswer});
    tree().removeItem();
    ASSERT_EQ(alerts_.shown().size(), 2u);
    EXPECT_EQ(alerts_.shown().back().iconName, "icon_alert_folder");
    EXPECT_EQ(alerts_.shown().back().messageText, "Delete Folder?");
    EXPECT_EQ(alerts_.shown().back().informativeText, "Delete all playlists in folder.");
    // Deleting a folder takes every node beneath it. The items stay, as all four are still shown.
    for (const char* gone : {"Top", "Inner", "Deep", "Near"}) EXPECT_TRUE(nodes_.at(gone)->isDeleted()) << gone;
    EXPECT_EQ(rowTitles(), QStringList({"Empty", "Loose"}));
    EXPECT_EQ(shownTitles(), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(window().windowTitle(), "Cinebrook");

    click("Loose");
    alerts_.script({firstButtonAnswer});
    tree().removeItem();
    EXPECT_EQ(alerts_.shown().back().iconName, "icon_alert_playlist");
    EXPECT_EQ(alerts_.shown().back().messageText, "Delete Playlist?");
    // Deleting a playlist asks without informative text and with a different icon from a folder.
    EXPECT_EQ(alerts_.shown().back().informativeText, "");
}

TEST_F(PlaylistTreeTest, RemovingItemsFromAShownPlaylistUnlinksThemOnly) {
    makeLibrary();
    click("Loose");
    filelist().setSelectedObjects({items_.at("c")});
    alerts_.script({firstButtonAnswer});
    // With a playlist shown, removing an item only unlinks it from that playlist. The item itself
    // stays in the store.
    interface_->viewMain().removeItem();
    EXPECT_FALSE(items_.at("c")->isDeleted());
    EXPECT_TRUE(linkedTitles("Loose").isEmpty());
    EXPECT_TRUE(shownTitles().isEmpty());
}

TEST_F(PlaylistTreeTest, ASlowSecondClickRenamesTheRow) {
    makeLibrary();
    click("Loose");
    // The first click arms the rename only after a delay, so the test waits for it before the
    // second click.
    ASSERT_TRUE(spinUntil([this] { return tree().isRenameArmed(); }));
    click("Loose");
    ASSERT_TRUE(spinUntil([this] { return tree().isEditingTitle(); }));
    auto* editor = qobject_cast<QLineEdit*>(tree().indexWidget(indexOf("Loose")));
    // The editor may not be set as the row's index widget, so any line edit under the tree is
    // accepted instead.
    if (!editor) editor = tree().findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    // The whole title is selected at the start, so typing replaces it.
    EXPECT_EQ(editor->selectedText(), "Loose");
    editor->setText(QStringLiteral("Tom & Jerry"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([this] { return !tree().isEditingTitle(); }));
    EXPECT_EQ(nodes_.at("Loose")->stringValue(u"title"), "Tom & Jerry");
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Loose")) << "Return ends the edit in place";
}

TEST_F(PlaylistTreeTest, ADoubleClickOrASelectionChangeCancelsTheRename) {
    makeLibrary();
    click("Loose");
    ASSERT_TRUE(spinUntil([this] { return tree().isRenameArmed(); }));
    // A double click during the delay cancels the armed rename: the timer stops and no editor
    // opens.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, rowCentre("Loose"));
    ASSERT_TRUE(spinUntil([this] { return tree().isRenameArmed() && !tree().isTimerPending(); }));
    EXPECT_FALSE(tree().isEditingTitle());

    click("Loose");
    ASSERT_TRUE(tree().isTimerPending()) << "the rename waits";
    // Selecting another row while the rename waits cancels it in the same way.
    click("Empty");
    ASSERT_TRUE(spinUntil([this] { return tree().isRenameArmed() && !tree().isTimerPending(); }));
    EXPECT_FALSE(tree().isEditingTitle());
}

TEST_F(PlaylistTreeTest, ItemsFromTheTableAndTheGridAreLinkedOnceAndNeverToAFolder) {
    makeLibrary();
    expandAll();
    const std::vector<ObjectRef> dragged{items_.at("a"), items_.at("d")};
    filelist().setSelectedObjects(dragged);
    QModelIndexList rows;
    // Rows 0 and 3 of the table model are given to mimeData alongside the selection of a and d.
    for (int row : {0, 3}) rows.append(interface_->filelistTableView().model()->index(row, 0));
    std::unique_ptr<QMimeData> fromTable(interface_->filelistTableView().model()->mimeData(rows));
    std::unique_ptr<QMimeData> fromGrid(filelistPasteboard::mimeDataForItems(dragged));
    ASSERT_TRUE(fromTable && fromGrid);

    // A folder takes no links.
    EXPECT_FALSE(dropAt(rowCentre("Top"), *fromTable, Qt::LinkAction)) << "on a folder";
    EXPECT_TRUE(dropAt(rowCentre("Loose"), *fromTable, Qt::LinkAction));
    // The same two items dropped twice, once from each source, are linked once. Loose ends with a
    // and d added to its own c, and a is then in two playlists: Deep and Loose.
    EXPECT_TRUE(dropAt(rowCentre("Loose"), *fromGrid, Qt::LinkAction));
    EXPECT_EQ(linkedTitles("Loose"), QStringList({"a", "c", "d"}));
    EXPECT_EQ(items_.at("a")->relatedObjects(u"rlt_playlist").size(), 2u);
    EXPECT_EQ(linkedTitles("Top"), QStringList());
    // One pixel below a row's top edge counts as between rows, and a link there is refused.
    const QPoint between = tree().visualRect(indexOf("Loose")).topLeft() + QPoint(20, 1);
    EXPECT_FALSE(dropAt(between, *fromGrid, Qt::LinkAction)) << "between rows";

    QMimeData foreign;
    // Data of the right type whose identifiers match no item is refused.
    foreign.setData(QStringLiteral("FilelistPboardType"), "no-such-uri,also://not");
    EXPECT_FALSE(dropAt(rowCentre("Near"), foreign, Qt::CopyAction)) << "nothing resolves";
}

TEST_F(PlaylistTreeTest, MovieFilesDroppedOnAPlaylistAreImportedIntoItAfterTheDrop) {
    makeLibrary();
    click("Loose");
    const QString copy = QString::fromStdString((scratch_.path() / "dropped.mp4").string());
    ASSERT_TRUE(QFile::copy(QString::fromStdString(testMovie("half-second.mp4").string()), copy));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(copy)});
    alerts_.script({firstButtonAnswer});
    // The drop is accepted at once, but the import runs on a later event-loop pass. The scripted
    // answer goes to the alert it shows.
    EXPECT_TRUE(dropAt(rowCentre("Loose"), files, Qt::CopyAction));
    EXPECT_EQ(linkedTitles("Loose"), QStringList({"c"})) << "the import comes after the drop";
    ASSERT_TRUE(spinUntil([this] { return linkedTitles("Loose").size() == 2; }));
    EXPECT_EQ(alerts_.shown().back().messageText, "Add item to Playlist \"Loose\"");
    // The imported file is listed under its file name.
    EXPECT_EQ(shownTitles(), QStringList({"c", "dropped.mp4"}));
    EXPECT_FALSE(dropAt(rowCentre("Empty"), files, Qt::CopyAction)) << "on a folder";
}

TEST_F(PlaylistTreeTest, OnlyTheTreesOwnRunningDragMovesANode) {
    makeLibrary();
    expandAll();
    QMimeData foreign;
    foreign.setData(QStringLiteral("PlaylistPboardType"), QByteArray());
    // Data of the tree's own type, dropped while no drag of the tree runs, is refused.
    EXPECT_FALSE(dropAt(rowCentre("Top"), foreign, Qt::MoveAction)) << "from another program";
    EXPECT_EQ(tree().validateDrop(&foreign, Qt::MoveAction, &tree(), nodes_.at("Top"), -1), Qt::IgnoreAction)
        << "no drag of the tree runs";

    // writeItems starts the tree's own drag. validateDrop then needs both that drag and the tree
    // as the source.
    std::unique_ptr<QMimeData> own(tree().writeItems(nodes_.at("Loose")));
    EXPECT_EQ(tree().validateDrop(own.get(), Qt::MoveAction, nullptr, nodes_.at("Top"), -1), Qt::IgnoreAction)
        << "another source";
    EXPECT_EQ(tree().validateDrop(own.get(), Qt::MoveAction, &tree(), nodes_.at("Top"), -1), Qt::MoveAction);
    // After dragEnded, the same data no longer moves anything.
    tree().dragEnded();
    EXPECT_EQ(tree().validateDrop(own.get(), Qt::MoveAction, &tree(), nodes_.at("Top"), -1), Qt::IgnoreAction)
        << "the drag has ended";

    own.reset(tree().writeItems(nodes_.at("Loose")));
    // A node deleted during the drag makes the drop fail rather than move a deleted record.
    context().deleteObject(nodes_.at("Loose"));
    settle();
    EXPECT_FALSE(tree().acceptDrop(own.get(), &tree(), nodes_.at("Top"), -1)) << "the node was deleted";
    tree().dragEnded();
}

TEST_F(PlaylistTreeTest, MovesPlaceAndRenumberNodes) {
    node("A", false, "", 1);
    node("B", false, "", 2);
    node("C", false, "", 3);
    node("F", true, "", 4);
    settle();
    // Each move writes fresh data, drops it, and ends the drag, so the next move starts a drag of
    // its own. An empty target means the top level.
    const auto move = [this](const char* dragged, const char* target, int position) {
        std::unique_ptr<QMimeData> data(tree().writeItems(nodes_.at(dragged)));
        const bool accepted = tree().acceptDrop(data.get(), &tree(), *target ? nodes_.at(target) : nullptr, position);
        tree().dragEnded();
        return accepted;
    };
    click("C");
    // Positions count slots between siblings, from 0 at the top. Traced: with A1 B2 C3 F4, B at
    // slot 2 stays where it is, B at slot 3 goes after C, and F at slot 0 goes first.
    EXPECT_TRUE(move("B", "", 2)) << "just below itself";
    EXPECT_EQ(rowTitles(), QStringList({"A", "B", "C", "F"}));
    EXPECT_TRUE(move("B", "", 3)) << "after C";
    EXPECT_EQ(rowTitles(), QStringList({"A", "C", "B", "F"}));
    EXPECT_TRUE(move("F", "", 0));
    EXPECT_EQ(rowTitles(), QStringList({"F", "A", "C", "B"}));
    // Position -1 drops onto the target itself: A goes last inside F, and F expands, so A's row
    // appears under F.
    EXPECT_TRUE(move("A", "F", -1)) << "on a folder: last inside, the folder opens";
    EXPECT_EQ(rowTitles(), QStringList({"F", "A", "C", "B"}));
    EXPECT_TRUE(tree().isExpanded(indexOf("F")));
    EXPECT_EQ(nodes_.at("A")->relatedObject(u"parent"), nodes_.at("F"));
    // Dropping a node onto the folder it is already in is refused.
    EXPECT_FALSE(move("A", "F", -1)) << "on its current parent";
    EXPECT_EQ(tree().selectedNode(), nodes_.at("C")) << "the selection stays with its node";
}

TEST_F(PlaylistTreeTest, ArrowKeysStepThroughTheRowsWhileThePaneShows) {
    makeLibrary();
    // With nothing selected, Up selects the last row and its items are shown.
    QTest::keyClick(&tree(), Qt::Key_Up);
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Loose")) << "no selection: the last row";
    EXPECT_EQ(shownTitles(), QStringList({"c"}));
    QTest::keyClick(&tree(), Qt::Key_Down);
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Loose")) << "nothing past the last row";
    QTest::keyClick(&tree(), Qt::Key_Up);
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Empty"));

    // The window keeps the pane open; a pane that can be collapsed is collapsed here.
    window().spvMain()->setCollapsible(0, true);
    // Only a pane made collapsible can be shrunk to 0. The tree then reports that it is not
    // displayed, the add button disables, and keys are ignored.
    window().spvMain()->setSizes({0, 1000});
    QApplication::processEvents();
    ASSERT_FALSE(tree().isDisplay());
    EXPECT_TRUE(spinUntil([this] { return !interface_->btnAddPlaylist()->isEnabled(); }));
    QTest::keyClick(&tree(), Qt::Key_Up);
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Empty")) << "collapsed: keys do nothing";
}

TEST_F(PlaylistTreeTest, TheSecondaryClickSelectsTheRowAndOpensTheTreesMenu) {
    makeLibrary();
    // A secondary click selects the row under it before the tree's menu opens.
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, rowCentre("Loose"));
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Loose"));
    EXPECT_EQ(shownTitles(), QStringList({"c"}));
    ASSERT_TRUE(spinUntil([this] { return interface_->cmPlaylist()->isVisible(); }));
    interface_->cmPlaylist()->hide();
    // A point 3 pixels above the viewport's bottom hits no row, and the selection stays.
    QTest::mouseClick(tree().viewport(), Qt::RightButton, {}, QPoint(5, tree().viewport()->height() - 3));
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Loose")) << "on no row: nothing";
}

TEST_F(PlaylistTreeTest, AStoredRowThatNoLongerExistsSelectsNothing) {
    makeLibrary();
    ASSERT_EQ(interface_->appDelegate().applicationShouldTerminate(), Cinebrook_AppDelegate::TerminateReply::TerminateNow);
    // Stores a row number beyond the three rows the next run shows. That run finds no row there,
    // so it selects nothing and shows all four items.
    prefs::setDefaultIntValue(40, QStringLiteral("optLastSelectedIndexForPlaylist"));
    interface_.reset();
    makeInterface();
    EXPECT_EQ(rowTitles(), QStringList({"Top", "Empty", "Loose"}));
    EXPECT_FALSE(tree().selectedNode());
    EXPECT_EQ(filelist().arrangedObjects().size(), 4u);
}

TEST_F(PlaylistTreeTest, ADoubleClickOpensOrClosesAFolderWithoutItsSubFolders) {
    makeLibrary();
    click("Top");
    // A double click on a folder expands it one level: Inner stays collapsed. A second double
    // click collapses it, and the selection stays on Top.
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, rowCentre("Top"));
    EXPECT_TRUE(tree().isExpanded(indexOf("Top")));
    EXPECT_FALSE(tree().isExpanded(indexOf("Inner")));
    QTest::mouseDClick(tree().viewport(), Qt::LeftButton, {}, rowCentre("Top"));
    EXPECT_FALSE(tree().isExpanded(indexOf("Top")));
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Top"));
}

TEST_F(PlaylistTreeTest, AddToPlaylistNeedsSelectedItemsAndTheTreeShown) {
    makeLibrary();
    window().activateWindow();
    // The submenu's state is checked with the window active, so that is waited for first.
    ASSERT_TRUE(spinUntil([this] { return QApplication::activeWindow() == &window(); }));
    QAction* addToPlaylist = interface_->menuAddToPlaylist()->menuAction();
    const auto enabledWhenOpened = [this, addToPlaylist] {
        // Emitting aboutToShow runs the menu's enabling logic without opening the menu.
        emit interface_->itemMenu()->aboutToShow();
        return addToPlaylist->isEnabled();
    };
    EXPECT_FALSE(enabledWhenOpened()) << "no item selected";
    filelist().setSelectedObjects({items_.at("d")});
    EXPECT_TRUE(enabledWhenOpened());
    window().spvMain()->setCollapsible(0, true);
    // Collapsing the tree's pane disables the submenu even with an item selected.
    window().spvMain()->setSizes({0, 1000});
    QApplication::processEvents();
    EXPECT_FALSE(enabledWhenOpened()) << "the pane is collapsed";
}

// Pixels of the row in the colour's hue.
int pixelsNear(const QImage& image, const QRect& row, const QColor& colour) {
    // Same filter as the screen test, but read from an image of the viewport. The row rectangle
    // must lie within the image.
    int count = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Label colours may be translucent: the hue tells them apart.
            if (pixel.hsvSaturation() > 80 && std::abs(pixel.hsvHue() - colour.hsvHue()) < 8) ++count;
        }
    return count;
}

TEST_F(PlaylistTreeTest, RowsShowTheirLabelColourUnlessSelected) {
    makeLibrary();
    // Deep is inside Inner inside Top. Loose is the row that will be selected.
    nodes_.at("Deep")->setValue(u"labelColorNo", 2);
    nodes_.at("Loose")->setValue(u"labelColorNo", 1);
    settle();
    expandAll();
    click("Loose");
    const QImage image = tree().viewport()->grab().toImage();
    const QColor deep = *cellAttributeExtension_::getLabelColor(2);
    const QColor loose = *cellAttributeExtension_::getLabelColor(1);
    // Right of the icon, whose own colours are left aside.
    const auto rowOf = [this, &image](const char* title) {
        const QRect cell = tree().visualRect(indexOf(title));
        // The icon is taken as one row height wide, so its own colours fall outside the counted
        // area.
        const int titleLeft = cell.left() + cell.height() + ImageAndTextCell::blankText;
        return QRect(titleLeft, cell.top(), image.width() - titleLeft, cell.height());
    };
    EXPECT_GT(pixelsNear(image, rowOf("Deep"), deep), 50) << "an unselected row in a folder inside a folder";
    EXPECT_EQ(pixelsNear(image, rowOf("Loose"), loose), 0) << "the selected row";
    // Near has no label, so no pixels of Deep's hue appear in its row.
    EXPECT_EQ(pixelsNear(image, rowOf("Near"), deep), 0);
    nodes_.at("Near")->setValue(u"title", QStringLiteral("<b>Near</b>"));
    settle();
    QTextDocument toolTip;
    // The title holds markup. Rendering the tool tip as HTML and getting the literal text back
    // shows that the title was escaped.
    toolTip.setHtml(indexOf("<b>Near</b>").data(Qt::ToolTipRole).toString());
    EXPECT_EQ(toolTip.toPlainText(), "<b>Near</b>") << "the tool tip shows the title as it is";
}

QStringList menuLines(QMenu& menu) {
    QStringList lines;
    // Separators become "--" and disabled actions gain " (off)".
    for (QAction* action : menu.actions())
        lines.append(action->isSeparator() ? QStringLiteral("--")
                                           : action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return lines;
}

TEST_F(PlaylistTreeTest, TheAddSubmenuListsEveryPlaylistUnderItsFolderAndLinks) {
    makeLibrary();
    node("Tom & Jerry", false, "", 4);
    settle();
    MenuItemAddToPlaylist& menu = *interface_->menuAddToPlaylist();
    emit menu.aboutToShow();
    // Folder headings are disabled and their playlists indented four spaces, with separators
    // between groups. The single & of the title is doubled, because Qt reads one & as a mnemonic
    // marker.
    EXPECT_EQ(menuLines(menu), QStringList({"Inner (off)", "    Deep", "--", "Top (off)", "    Near", "--", "Loose", "--",
                                            "Tom && Jerry", "--"}));
    filelist().setSelectedObjects({items_.at("d")});
    for (QAction* action : menu.actions())
        if (action->text() == "    Near") action->trigger();
    EXPECT_EQ(linkedTitles("Near"), QStringList({"b", "d"}));
    // The same submenu action sits in both the item menu and the filelist context menu.
    EXPECT_EQ(interface_->itemMenu()->actions().contains(menu.menuAction()), true);
    EXPECT_EQ(interface_->cmFilelist()->actions().contains(menu.menuAction()), true);
}

TEST_F(PlaylistTreeTest, TheShowSubmenuListsThePlaylistsHoldingTheSelectionAndSelectsThem) {
    makeLibrary();
    items_.at("a")->addRelatedObject(u"rlt_playlist", nodes_.at("Loose"));
    settle();
    MenuItemShowInPlaylist& menu = *interface_->menuShowPlaylist();
    filelist().setSelectedObjects({items_.at("a")});
    emit menu.aboutToShow();
    // Lists only the playlists that hold the selected item a: Deep under its folder Inner, and
    // Loose. No Playlist is disabled while no playlist is shown.
    EXPECT_EQ(menuLines(menu), QStringList({"No Playlist (off)", "--", "Inner", "    Deep", "--", "Loose", "--"}));
    for (QAction* action : menu.actions())
        if (action->text() == "    Deep") action->trigger();
    EXPECT_EQ(tree().selectedNode(), nodes_.at("Deep"));
    EXPECT_EQ(window().windowTitle(), "Deep");
    EXPECT_EQ(shownTitles(), QStringList({"a"}));

    filelist().setSelectedObjects({items_.at("a")});
    emit menu.aboutToShow();
    EXPECT_EQ(menu.actions().front()->text(), "No Playlist");
    ASSERT_TRUE(menu.actions().front()->isEnabled());
    // With a playlist shown, No Playlist is enabled. Triggering it clears the tree's selection and
    // shows the whole library.
    menu.actions().front()->trigger();
    EXPECT_FALSE(tree().selectedNode());
    EXPECT_EQ(shownTitles(), QStringList({"a", "b", "c", "d"}));
}

// What the peer printed, as "key value..." lines.
std::map<std::string, std::string> reportOfAnotherProcess() {
    // The peer gets this test's private config and data folders, so it reads the same stored
    // preferences and catalogue, on Qt's offscreen platform.
    auto result = platform::testpeers::runCommand({"env", "XDG_CONFIG_HOME=" + privateConfigFolder().toStdString(),
                                                   "XDG_DATA_HOME=" + privateDataFolder().toStdString(),
                                                   "QT_QPA_PLATFORM=offscreen", cinebrookPlaylistPeer});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::map<std::string, std::string> report;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto space = line.find(' '); space != std::string::npos) report[line.substr(0, space)] = line.substr(space + 1);
    return report;
}

TEST_F(PlaylistTreeTest, ExpandedFoldersAndTheSelectedRowComeBackInTheNextRun) {
    makeLibrary();
    node("Outer", true, "", 5);
    // Sub is marked expanded, but its parent Outer stays collapsed.
    node("Sub", true, "Outer", 1)->setValue(u"isExpand", true);
    node("Kept", false, "Sub", 1);
    settle();
    tree().expand(indexOf("Top"));
    tree().expand(indexOf("Inner"));
    click("Deep");
    ASSERT_EQ(interface_->appDelegate().applicationShouldTerminate(), Cinebrook_AppDelegate::TerminateReply::TerminateNow);
    // The stored number is Deep's place among the visible rows, counted from 0: Top is 0, Inner is
    // 1, Deep is 2.
    EXPECT_EQ(prefs::defaultIntValue(QStringLiteral("optLastSelectedIndexForPlaylist")), 2);
    // A folder inside a collapsed folder keeps its stored expansion.
    EXPECT_TRUE(nodes_.at("Sub")->boolValue(u"isExpand")) << "inside a collapsed folder: kept";
    interface_.reset();

    const std::map<std::string, std::string> report = reportOfAnotherProcess();
    // The count checks make a missing key compare as "" instead of throwing. Expanded folders
    // arrive sorted by title. Outer's children are not listed among the rows, because Outer comes
    // back collapsed.
    EXPECT_EQ(report.count("expanded") ? report.at("expanded") : "", "Inner Top");
    EXPECT_EQ(report.count("rows") ? report.at("rows") : "", "Top Inner Deep Near Empty Loose Outer");
    EXPECT_EQ(report.count("selected") ? report.at("selected") : "", "Deep");
    EXPECT_EQ(report.count("shown") ? report.at("shown") : "", "a");
    EXPECT_EQ(report.count("title") ? report.at("title") : "", "Deep");
}

}  // namespace
}  // namespace cinebrook::testing
