/*
 * Tests for QBXDragArrayController, its filtered view HostListFilter and the host list window
 * built over them. The tests cover drag-and-drop reordering, refused drops, naming of new entries,
 * the search and discovery filters, additions during and outside editing, and the window's
 * buttons. Other tests check that live entries and the stored host list follow each other, and how
 * entries and controllers relate to threads. Each test stores hosts first and only then makes the
 * controller, which loads them from the preferences. Parameterized suites take case structs whose
 * `PrintTo` and name generator turn each case's name into the test's name.
 */
#include "HostListFilter.h"
#include "HostListFixture.h"
#include "HostListModel.h"
#include "HostListWindow.h"
#include "LogCapture.h"
#include "PanelDriver.h"
#include "PreferenceKeys.h"
#include "QBXDragArrayController.h"

#include "ui_HostListWindow.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace teleskiff {
namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

class HostListControllerTest : public HostListFixture {
protected:
    // Five hosts h0 to h4; the odd ones are named so that a search for "even" hides them.
    void storeFiveHosts() {
        storeHosts({host("even h0"), host("odd h1"), host("even h2"), host("odd h3"), host("even h4")});
    }

    // Each test calls this after storing its hosts, so the new controller loads them.
    std::unique_ptr<QBXDragArrayController> makeController() {
        return std::make_unique<QBXDragArrayController>(preferences());
    }

    // Drags shown rows and drops them between rows as the table would: the drag's data goes
    // to the drop.
    static bool dragAndDrop(QBXDragArrayController& controller, const std::vector<int>& rows, int dropRow) {
        // Rows are indexes into the filtered view, so with a search active they differ from
        // positions in the full list.
        HostListFilter& shown = controller.arranged();
        QModelIndexList indexes;
        for (int row : rows) indexes.append(shown.index(row, 0));
        const std::unique_ptr<QMimeData> data(shown.mimeData(indexes));
        // Checks `canDropMimeData` first, so a refused drop returns false without attempting the
        // drop. The parent is an invalid index, so `dropRow` is a gap between rows.
        if (!shown.canDropMimeData(data.get(), Qt::MoveAction, dropRow, 0, QModelIndex())) return false;
        return shown.dropMimeData(data.get(), Qt::MoveAction, dropRow, 0, QModelIndex());
    }
};

// ---- Moving rows by dragging them.

struct DropCase {
    const char* name;
    const char* search;
    std::vector<int> draggedRows;
    // A gap index among the shown rows: 0 is before the first row, and the shown count is after
    // the last.
    int dropRow;
    // The expected full content order after the drop. `shown` is the expected filtered order.
    std::vector<std::string> order;
    std::vector<std::string> shown;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class HostListDropTest : public HostListControllerTest, public testing::WithParamInterface<DropCase> {};

// Worked example for BlockBetweenTheFirstTwoRows: h2 and h3 are dropped at gap 1. The first
// unmoved entry after that gap is h1, so the block goes before it, giving h0 h2 h3 h1 h4. With
// search "EVEN", dragging h4 to gap 1 puts it before h2 in the full list, so the hidden h1 and h3
// keep their places. When no unmoved shown entry follows, the block goes to the end of the full
// list.
TEST_P(HostListDropTest, MovesTheDraggedEntriesInFrontOfTheFirstUnmovedOneAfterTheDropPoint) {
    const DropCase& c = GetParam();
    storeFiveHosts();
    auto controller = makeController();
    controller->search(c.search);
    std::vector<HostEntryHandle> dragged;
    // The dragged handles are captured before the drop, so the selection can be compared with the
    // very same entries.
    for (int row : c.draggedRows) dragged.push_back(controller->arrangedObjects().at(static_cast<std::size_t>(row)));

    ASSERT_TRUE(dragAndDrop(*controller, c.draggedRows, c.dropRow));

    EXPECT_EQ(names(controller->contentObjects()), c.order);
    EXPECT_EQ(names(controller->arrangedObjects()), c.shown);
    EXPECT_EQ(storedNames(), c.order);
    // The live entries themselves moved, and they are the selection.
    EXPECT_EQ(controller->selectedObjects(), dragged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostListDropTest,
    testing::Values(
        DropCase{"BlockBetweenTheFirstTwoRows", "", {2, 3}, 1,
                 {"even h0", "even h2", "odd h3", "odd h1", "even h4"},
                 {"even h0", "even h2", "odd h3", "odd h1", "even h4"}},
        DropCase{"InsideTheBlockChangesNothing", "", {2, 3}, 3,
                 {"even h0", "odd h1", "even h2", "odd h3", "even h4"},
                 {"even h0", "odd h1", "even h2", "odd h3", "even h4"}},
        DropCase{"AtTheBlocksStartChangesNothing", "", {2, 3}, 2,
                 {"even h0", "odd h1", "even h2", "odd h3", "even h4"},
                 {"even h0", "odd h1", "even h2", "odd h3", "even h4"}},
        DropCase{"AfterTheLastRow", "", {0, 1}, 5,
                 {"even h2", "odd h3", "even h4", "even h0", "odd h1"},
                 {"even h2", "odd h3", "even h4", "even h0", "odd h1"}},
        DropCase{"SearchActiveHiddenEntriesKeepTheirPlaces", "EVEN", {2}, 1,
                 {"even h0", "odd h1", "even h4", "even h2", "odd h3"},
                 {"even h0", "even h4", "even h2"}},
        DropCase{"SearchActiveAfterTheLastShownRow", "even", {0}, 3,
                 {"odd h1", "even h2", "odd h3", "even h4", "even h0"},
                 {"even h2", "even h4", "even h0"}}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// ---- Drops that are refused.

struct RefusedDropCase {
    const char* name;
    // Makes the dropped data from the data of a drag of rows 1 and 2; null: use that data.
    std::function<std::unique_ptr<QMimeData>(const QMimeData& ownDrag)> otherData;
    // Rewrites the payload of the filter's own drag. Null leaves it as made.
    std::function<void(QMimeData& ownDrag)> changeOwnDrag;
    // True drops onto row 4 (row -1 with that row's index as parent) instead of into the gap
    // before it.
    bool onRow;
};

void PrintTo(const RefusedDropCase& c, std::ostream* out) { *out << c.name; }

class HostListRefusedDropTest : public HostListControllerTest, public testing::WithParamInterface<RefusedDropCase> {};

TEST_P(HostListRefusedDropTest, LeavesTheListAsItWas) {
    const RefusedDropCase& c = GetParam();
    storeFiveHosts();
    auto controller = makeController();
    HostListFilter& shown = controller->arranged();
    // Every case starts from a drag of shown rows 1 and 2 with no search active.
    const std::unique_ptr<QMimeData> ownDrag(shown.mimeData({shown.index(1, 0), shown.index(2, 0)}));
    if (c.changeOwnDrag) c.changeOwnDrag(*ownDrag);
    const std::unique_ptr<QMimeData> other = c.otherData ? c.otherData(*ownDrag) : nullptr;
    const QMimeData* dropped = other ? other.get() : ownDrag.get();
    const QModelIndex target = c.onRow ? shown.index(4, 0) : QModelIndex();
    const int row = c.onRow ? -1 : 4;

    // Both the check and the drop itself must refuse, and the list and the store must stay
    // unchanged.
    EXPECT_FALSE(shown.canDropMimeData(dropped, Qt::MoveAction, row, 0, target));
    EXPECT_FALSE(shown.dropMimeData(dropped, Qt::MoveAction, row, 0, target));

    EXPECT_EQ(names(controller->contentObjects()),
              (std::vector<std::string>{"even h0", "odd h1", "even h2", "odd h3", "even h4"}));
    EXPECT_EQ(storedNames(), names(controller->contentObjects()));
}

// Copies only the bytes under `dragType` into fresh mime data. The DragFromAnotherProgram case
// expects this to be refused, so the filter tells its own drag from identical bytes by more than
// the payload.
std::unique_ptr<QMimeData> sameBytesFromAnotherProgram(const QMimeData& ownDrag) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QBXDragArrayController::dragType, ownDrag.data(QBXDragArrayController::dragType));
    return data;
}

// Replaces the payload with the given text. The cases write row lists such as "1,5", where 5 is
// past the five shown rows 0 to 4.
std::function<void(QMimeData&)> rowsReading(const char* rows) {
    return [rows](QMimeData& data) { data.setData(QBXDragArrayController::dragType, rows); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostListRefusedDropTest,
    testing::Values(RefusedDropCase{"OnARow", nullptr, nullptr, true},
                    RefusedDropCase{"DragFromAnotherProgram", sameBytesFromAnotherProgram, nullptr, false},
                    RefusedDropCase{"RowPastTheShownRows", nullptr, rowsReading("1,5"), false},
                    RefusedDropCase{"NegativeRow", nullptr, rowsReading("-1"), false},
                    RefusedDropCase{"RowThatIsNoNumber", nullptr, rowsReading("1,x"), false},
                    RefusedDropCase{"NoRows", nullptr, rowsReading(""), false}),
    [](const testing::TestParamInfo<RefusedDropCase>& info) { return std::string(info.param.name); });

TEST_F(HostListControllerTest, RowsHiddenBySearchCannotBeDropped) {
    storeFiveHosts();
    auto controller = makeController();
    HostListFilter& shown = controller->arranged();
    const std::unique_ptr<QMimeData> ownDrag(shown.mimeData({shown.index(4, 0)}));
    // The drag was taken while h4 was row 4. After the search hides the odd entries, dropping that
    // drag must be refused and the store left as it was.
    controller->search("even");

    EXPECT_FALSE(shown.dropMimeData(ownDrag.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"even h0", "odd h1", "even h2", "odd h3", "even h4"}));
}

// ---- New entries.

struct NamingCase {
    const char* name;
    std::vector<std::string> existing;
    std::string expected;
};

void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.name; }

class HostListNamingTest : public HostListControllerTest, public testing::WithParamInterface<NamingCase> {};

// Worked example from the cases: the name is "new server", plus a number that is one more than the
// count of existing names beginning exactly with "new server". The match is case-sensitive. So
// {"new server 2"} gives "new server 2" again, and {"new serverless"} also gives "new server 2".
TEST_P(HostListNamingTest, NamesTheNewEntryAfterThoseNamedSoAlready) {
    std::vector<Dictionary> hosts;
    for (const std::string& name : GetParam().existing) hosts.push_back(host(name));
    storeHosts(hosts);
    auto controller = makeController();
    // Hidden entries count as well.
    controller->search("no such host");

    controller->addOne();

    const HostEntryHandle added = controller->contentObjects().back();
    EXPECT_EQ(added->value(PreferenceKeys::hostName), Value(GetParam().expected));
    // Besides its name, the new entry gets a placeholder address and the global encodings. It is
    // appended, selected alone and stored.
    EXPECT_EQ(added->value(PreferenceKeys::networkAddresses), Value("not set yet"));
    EXPECT_EQ(added->value(PreferenceKeys::encodingTypes), preferences().value(PreferenceKeys::encodingTypes));
    EXPECT_EQ(controller->selectedObjects(), std::vector<HostEntryHandle>{added});
    EXPECT_EQ(storedNames().back(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostListNamingTest,
    testing::Values(NamingCase{"First", {"mac"}, "new server"},
                    NamingCase{"AfterTwo", {"new server", "mac", "new server 2"}, "new server 3"},
                    NamingCase{"AfterASingleOneFormedWithTwo", {"new server 2"}, "new server 2"},
                    NamingCase{"CaseCounts", {"New Server", "a new server"}, "new server"},
                    NamingCase{"AnyNameThatBeginsSo", {"new serverless"}, "new server 2"}),
    [](const testing::TestParamInfo<NamingCase>& info) { return std::string(info.param.name); });

TEST_F(HostListControllerTest, NewEntriesCopyTheGlobalEncodingsAsTheyAreNow) {
    const Array reordered{Dictionary{{"name", "zrle"}, {"use", 1}}, Dictionary{{"name", "rre"}, {"use", 0}}};
    ASSERT_TRUE(preferences().setValue(PreferenceKeys::encodingTypes, reordered));
    auto controller = makeController();

    // `newObject` makes an entry from the global encodings as they are now, but does not add it to
    // the content.
    EXPECT_EQ(controller->newObject()->value(PreferenceKeys::encodingTypes), Value(reordered));
    EXPECT_TRUE(controller->contentObjects().empty());
}

// ---- The search and discovery filters.

struct FilterCase {
    const char* name;
    const char* search;
    // When true, every entry carrying a "bonjoureditable" key is hidden, whether the key reads
    // "NO" or "YES".
    bool bonjourDisabled;
    std::vector<std::string> shown;
};

void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }

class HostListFilterTest : public HostListControllerTest, public testing::WithParamInterface<FilterCase> {};

// Search matches the name or the address, ignoring case. In BothFilters, "o" matches "Office Mac"
// by name and "render" through "Render-Farm.local", while the found entries are hidden by the
// discovery switch.
TEST_P(HostListFilterTest, ShowsTheEntriesThatPass) {
    const FilterCase& c = GetParam();
    storeHosts({host("Office Mac", "192.168.1.20"), host("render", "Render-Farm.local"),
                host("found", "10.0.0.5", {{"bonjoureditable", "NO"}}),
                host("found too", "10.0.0.6", {{"bonjoureditable", "YES"}})});
    ASSERT_TRUE(preferences().setValue(PreferenceKeys::bonjourDisabled, c.bonjourDisabled));
    auto controller = makeController();

    controller->search(c.search);

    EXPECT_EQ(names(controller->arrangedObjects()), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostListFilterTest,
    testing::Values(FilterCase{"NoFilter", "", false, {"Office Mac", "render", "found", "found too"}},
                    FilterCase{"NameIgnoringCase", "office", false, {"Office Mac"}},
                    FilterCase{"AddressWhenTheNameDoesNotMatch", "farm", false, {"render"}},
                    FilterCase{"AddressPart", "10.0.0", false, {"found", "found too"}},
                    FilterCase{"DiscoveredHiddenWhateverTheirMark", "", true, {"Office Mac", "render"}},
                    FilterCase{"BothFilters", "o", true, {"Office Mac", "render"}},
                    FilterCase{"NothingMatches", "xyz", false, {}}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST_F(HostListControllerTest, ClearingTheSearchOrTheDiscoverySwitchShowsEntriesAgain) {
    storeHosts({host("mac"), host("found", "10.0.0.5", {{"bonjoureditable", "NO"}})});
    ASSERT_TRUE(preferences().setValue(PreferenceKeys::bonjourDisabled, true));
    auto controller = makeController();
    controller->search("mac");
    EXPECT_EQ(names(controller->arrangedObjects()), std::vector<std::string>{"mac"});

    controller->search("");
    // An empty search is stored as a null string.
    EXPECT_EQ(controller->searchString(), QString());
    EXPECT_EQ(names(controller->arrangedObjects()), std::vector<std::string>{"mac"});

    ASSERT_TRUE(preferences().setValue(PreferenceKeys::bonjourDisabled, false));
    // The shown list follows the preference change without another call to `search`.
    EXPECT_EQ(names(controller->arrangedObjects()), (std::vector<std::string>{"mac", "found"}));
}

// ---- Additions while an entry is edited, and outside editing.

class HostListWindowTest : public HostListControllerTest {
protected:
    void SetUp() override {
        HostListControllerTest::SetUp();
        storeHosts({host("alpha"), host("beta"), host("gamma")});
        controller_ = makeController();
        window_ = std::make_unique<HostListWindow>(preferences(), *controller_);
        window_->show();
        // Makes the window active, so the focus checks in these tests can succeed.
        window_->activateWindow();
    }

    void TearDown() override {
        window_.reset();
        controller_.reset();
    }

    const Ui::HostListWindow& ui() const { return window_->ui(); }
    HostEntryHandle entry(std::size_t row) const { return controller_->contentObjects().at(row); }

    std::unique_ptr<QBXDragArrayController> controller_;
    std::unique_ptr<HostListWindow> window_;
};

TEST_F(HostListWindowTest, AnAdditionWhileEditingWaitsForTheEndAndTheSelectionFromBeforeComesBack) {
    controller_->setSelectedObjects({entry(1)});
    ui().nameField->setFocus();
    ui().nameField->selectAll();
    QTest::keyClicks(ui().nameField, "beta 2");
    ASSERT_TRUE(controller_->isEditing());

    const HostEntryHandle discovered = HostEntry::make(host("found", "10.0.0.9", {{"bonjoureditable", "NO"}}));
    controller_->addObject(discovered);
    // The addition is held back while the edit is open.
    EXPECT_EQ(controller_->contentObjects().size(), 3u);
    // Something selects another entry meanwhile; the edit still belongs to the entry it began on.
    controller_->setSelectedObjects({entry(2)});

    // Return ends the edit. The name goes to entry 1, where the edit began, even though entry 2
    // was selected meanwhile.
    QTest::keyClick(ui().nameField, Qt::Key_Return);

    EXPECT_FALSE(controller_->isEditing());
    EXPECT_EQ(names(controller_->contentObjects()), (std::vector<std::string>{"alpha", "beta 2", "gamma", "found"}));
    EXPECT_EQ(controller_->contentObjects().back(), discovered);
    // After the held-back addition is appended, the selection from before the edit comes back.
    EXPECT_EQ(controller_->selectedObjects(), std::vector<HostEntryHandle>{entry(1)});
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"alpha", "beta 2", "gamma", "found"}));
}

TEST_F(HostListWindowTest, AnAdditionOutsideEditingKeepsTheSelectionAndTheKeyboardFocus) {
    // "a" matches alpha, beta and gamma but not "found".
    QTest::keyClicks(ui().searchField, "a");
    controller_->setSelectedObjects({entry(2)});
    ui().searchField->setFocus();
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return ui().searchField->hasFocus(); }));

    const HostEntryHandle discovered = HostEntry::make(host("found", "10.0.0.9"));
    controller_->addObject(discovered);

    EXPECT_EQ(controller_->contentObjects().back(), discovered);
    // Shown although the search would hide it, until the list is arranged again.
    EXPECT_EQ(names(controller_->arrangedObjects()), (std::vector<std::string>{"alpha", "beta", "gamma", "found"}));
    EXPECT_EQ(controller_->selectedObjects(), std::vector<HostEntryHandle>{entry(2)});
    // Neither the selection nor the keyboard focus nor the search text is disturbed by the
    // addition.
    EXPECT_TRUE(ui().searchField->hasFocus());
    EXPECT_EQ(ui().searchField->text(), "a");
}

TEST_F(HostListWindowTest, ADoubleClickOnASelectedHostPressesTheConnectButton) {
    QSignalSpy pressed(ui().connectButton, &QPushButton::clicked);
    QTableView* table = ui().hostTable;
    const QModelIndex row = table->model()->index(1, 0);
    // Waits until the row is laid out inside the viewport, so the click point lands on it.
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return table->viewport()->rect().contains(table->visualRect(row)); }));
    const QPoint onRow = table->visualRect(row).center();

    // The first press of a double click selects the row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, onRow);

    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(controller_->selectedObjects(), std::vector<HostEntryHandle>{entry(1)});

    controller_->setSelectedObjects({});
    // With nothing selected, the double action does not press the button, so the count stays at 1.
    controller_->doubleAction();
    EXPECT_EQ(pressed.count(), 1);
}

TEST_F(HostListWindowTest, AddAndRemoveButtonsChangeTheStoredList) {
    ui().addButton->click();
    // The added entry is named as in the naming cases and is shown in the editor at once.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"alpha", "beta", "gamma", "new server"}));
    EXPECT_EQ(ui().nameField->text(), "new server");

    controller_->setSelectedObjects({entry(0), entry(2)});
    ui().removeButton->click();
    // Both selected entries are removed from the stored list in one click.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"beta", "new server"}));
}

// ---- The stored list and the live entries.

// A connection's status changes many times a second while it connects and is of no use to the
// next start: it is shown at once but stored only with the next change of the entry.
TEST_F(HostListControllerTest, AChangeOfAnEntryStoresTheWholeListRunTimeKeysIncludedButAStatusAloneWaits) {
    storeHosts({host("mac"), host("pc")});
    auto controller = makeController();
    const HostEntryHandle pc = controller->contentObjects().at(1);

    pc->setValue(PreferenceKeys::connectionStatus, -2);
    pc->setValue(PreferenceKeys::connectionStatusText, "Connecting…");

    const QModelIndex status = controller->arranged().index(1, HostListModel::StatusColumn);
    EXPECT_EQ(status.data().toString(), QString::fromUtf8("Connecting…"));
    // The status is shown in the table at once, but the stored host still lacks the status keys.
    EXPECT_EQ(storedHosts().at(1), Value(host("pc")));

    pc->setValue(PreferenceKeys::portNumber, 5901);

    const Array stored = storedHosts();
    ASSERT_EQ(stored.size(), 2u);
    // The next real change stores the whole list, including the run-time status keys set earlier.
    EXPECT_EQ(stored[1], Value(host("pc", "10.0.0.1",
                                    {{"portnumber", 5901}, {"connectionstatus", -2}, {"connectionstatustext", "Connecting…"}})));
}

TEST_F(HostListControllerTest, AListStoredElsewhereUpdatesTheLiveEntriesInPlace) {
    storeHosts({host("mac"), host("pc")});
    auto controller = makeController();
    const HostEntryHandle mac = controller->contentObjects().at(0);
    QSignalSpy changed(mac.get(), &HostEntry::valueChanged);

    Array list = preferences().arrayForKey(PreferenceKeys::hostList);
    // Changes only the first host by adding one key, and appends a new host.
    list[0] = host("mac", "10.0.0.1", {{"QBXDefaultReverseHost", "1"}});
    list.push_back(host("third"));
    ASSERT_TRUE(preferences().setValue(PreferenceKeys::hostList, list));

    // The same live entry is kept and updated in place rather than replaced.
    EXPECT_EQ(controller->contentObjects().at(0), mac);
    EXPECT_EQ(mac->value("QBXDefaultReverseHost"), Value("1"));
    // `valueChanged` fires once, for the one key that changed.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), "QBXDefaultReverseHost");
    EXPECT_EQ(names(controller->arrangedObjects()), (std::vector<std::string>{"mac", "pc", "third"}));
    // Writing the list back must leave the store exactly as it was set.
    EXPECT_EQ(storedHosts(), list);
}

TEST_F(HostListControllerTest, TheLastHandleDroppedOnAnotherThreadDeletesTheEntryOnTheMainThread) {
    HostEntryHandle entry = HostEntry::make(host("mac"));
    QPointer<HostEntry> watched(entry.get());
    QThread* deletedOn = nullptr;
    QObject::connect(entry.get(), &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });

    // The handle is moved into the thread, so the last reference is dropped there.
    std::thread([held = std::move(entry)]() mutable { held.reset(); }).join();

    // The deletion arrives through the event loop, so the test processes events until the QPointer
    // turns null.
    ASSERT_TRUE(paneldriver::processEventsUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(deletedOn, QCoreApplication::instance()->thread());
}

using HostListControllerDeathTest = HostListControllerTest;

TEST_F(HostListControllerDeathTest, MadeOffTheMainThreadItEndsTheProcess) {
    // Each death test is run in a freshly started child, so the thread made inside it is the only
    // one involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([&] { QBXDragArrayController controller(preferences()); }).join();
            std::exit(0);
        },
        testing::ExitedWithCode(1), "wrong thread\\.");
}

}  // namespace
}  // namespace teleskiff
