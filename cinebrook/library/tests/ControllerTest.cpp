/*
 * Exercises the interface's controllers over the shared catalogue context of an app delegate.
 * ArrayController arranges records by filter and sort descriptors and keeps its selection across
 * batches of changes. TreeController shows playlists by their parent relation. TBArrayController
 * reaches records, selections and contexts by entity name through the controllers it is given.
 * Each comparison is checked against what the context's own fetch returns. Changes reach the
 * controllers once processPendingChanges runs, except that a new filter or order is expected to
 * see unprocessed changes too.
 */
#include "ArrayController.h"
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "ScriptedAlertPresenter.h"
#include "TBArrayController.h"
#include "TreeController.h"

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;

QStringList titlesOf(const std::vector<ObjectRef>& objects) {
    QStringList titles;
    for (const ObjectRef& object : objects) titles.append(object->stringValue(u"title"));
    return titles;
}

// Empty parts are skipped, so the title "" gives an empty list, which the step table uses for no
// selection.
QStringList words(const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The interface's controllers over a catalogue of five items, two playlists in a folder and
// one application.
class ControllerTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        // The delegate exists before SetUp runs, but the context is asked for only after
        // FreshUserTest::SetUp has removed any old store, so it starts empty.
        context_ = delegate_.managedObjectContext();
        // The uniqueIds follow insertion order: delta 00000001, alpha 00000002, echo 00000003,
        // charlie 00000004, bravo 00000005.
        for (const char* title : {"delta", "alpha", "echo", "charlie", "bravo"}) item(title);
        folder_ = node("Folder", true, nullptr, 0);
        // Second is inserted before First, so their order as children can come only from the
        // "index" sort set below.
        node("Second", false, folder_, 2);
        node("First", false, folder_, 1);
        context_->insertObject(u"applist")->setValue(u"appName", QStringLiteral("Player"));
        // The seed records are processed before the controllers are given the context, so the
        // counters below start from a settled catalogue.
        context_->processPendingChanges();
        filelist_.setContext(context_);
        applist_.setContext(context_);
        playlists_.setContext(context_);
        playlists_.setSortDescriptors({{QStringLiteral("index")}});
        records_.setFilelistArrayController(&filelist_);
        records_.setApplistArrayController(&applist_);
        records_.setPlaylistTreeController(&playlists_);
        records_.setAppDelegate(&delegate_);
        // These counters let tests check how many rearrangements and selection changes one batch
        // of changes causes.
        QObject::connect(&filelist_, &ArrayController::arrangedObjectsChanged, [this] { ++arrangements_; });
        QObject::connect(&filelist_, &ArrayController::selectionChanged, [this] { ++selectionChanges_; });
    }

    ObjectRef item(const char* title) {
        ObjectRef record = context_->insertObject(u"filelist");
        record->setValue(u"title", QString::fromLatin1(title));
        // The id is eight digits only while items_ stays below 10.
        record->setValue(u"uniqueId", QStringLiteral("0000000%1").arg(++items_));
        return record;
    }
    ObjectRef node(const char* title, bool isFolder, const ObjectRef& parent, int index) {
        ObjectRef record = context_->insertObject(u"playlist");
        record->setValue(u"title", QString::fromLatin1(title));
        record->setValue(u"isFolder", isFolder);
        record->setValue(u"index", index);
        record->setRelatedObject(u"parent", parent);
        return record;
    }
    // Searches the arranged records only, so it returns null for a record that the current filter
    // hides.
    ObjectRef arranged(const char* title) {
        for (const ObjectRef& object : filelist_.arrangedObjects())
            if (object->stringValue(u"title") == QLatin1String(title)) return object;
        return nullptr;
    }

    ScriptedAlertPresenter alerts_;
    Cinebrook_AppDelegate delegate_{alerts_};
    ObjectContext* context_ = nullptr;
    ArrayController filelist_{QStringLiteral("filelist")};
    ArrayController applist_{QStringLiteral("applist")};
    TreeController playlists_{QStringLiteral("playlist"), QStringLiteral("parent")};
    TBArrayController records_;
    ObjectRef folder_;
    int items_ = 0;
    int arrangements_ = 0;
    int selectionChanges_ = 0;
};

TEST_F(ControllerTest, ArrangesByFilterAndSortOrder) {
    // Without sort descriptors the arrangement keeps the order the records were inserted in.
    EXPECT_EQ(titlesOf(filelist_.arrangedObjects()), words("delta alpha echo charlie bravo"));
    filelist_.setSortDescriptors({{QStringLiteral("title")}});
    EXPECT_EQ(titlesOf(filelist_.arrangedObjects()), words("alpha bravo charlie delta echo"));
    // "A" matches every title except echo, and echo comes in through uniqueId 00000003, so all
    // five remain.
    filelist_.setFilterPredicate(Predicate::orOf({Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("A")),
                                                  Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("00000003"))}));
    EXPECT_EQ(titlesOf(filelist_.arrangedObjects()), words("alpha bravo charlie delta echo"));
    // "HA" matches only alpha and charlie, whatever the case.
    filelist_.setFilterPredicate(Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("HA")));
    EXPECT_EQ(titlesOf(filelist_.arrangedObjects()), words("alpha charlie"));
    filelist_.setFilterPredicate(std::nullopt);
    EXPECT_EQ(filelist_.arrangedObjects().size(), 5u);
}

TEST_F(ControllerTest, SelectionKeepsItsRecordsAcrossChanges) {
    filelist_.setSortDescriptors({{QStringLiteral("title")}});
    filelist_.setSelectedObjects({arranged("charlie"), arranged("echo")});
    // Sorted by title, charlie is at 2 and echo at 4.
    EXPECT_EQ(filelist_.selectionIndexes(), (std::vector<int>{2, 4}));
    arrangements_ = selectionChanges_ = 0;

    item("apple");
    item("banana");
    context_->processPendingChanges();
    EXPECT_EQ(arrangements_, 1) << "one rearrangement per batch of changes";
    EXPECT_EQ(selectionChanges_, 0);
    EXPECT_EQ(titlesOf(filelist_.selectedObjects()), words("charlie echo"));
    // apple and banana sort between alpha and bravo, so charlie and echo move to 4 and 6 while the
    // same records stay selected.
    EXPECT_EQ(filelist_.selectionIndexes(), (std::vector<int>{4, 6}));

    context_->deleteObject(arranged("echo"));
    context_->processPendingChanges();
    EXPECT_EQ(titlesOf(filelist_.selectedObjects()), words("charlie"));
    // Only deleting a selected record changes the selection, and it counts once.
    EXPECT_EQ(selectionChanges_, 1);

    filelist_.setFilterPredicate(Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("b")));
    // The filter "b" leaves banana and bravo, so the selected charlie is dropped.
    EXPECT_TRUE(filelist_.selectedObjects().empty()) << "a record filtered out leaves the selection";
    // Index 7 is past the two arranged records and -1 is negative, so only index 1, bravo, is
    // selected.
    filelist_.setSelectionIndexes({1, 7, -1});
    EXPECT_EQ(titlesOf(filelist_.selectedObjects()), words("bravo"));
}

// Steps go from the first selected record to one record beside it, and stop at either end.
TEST_F(ControllerTest, SelectionStepsFromTheFirstSelectedRecord) {
    filelist_.setSortDescriptors({{QStringLiteral("title")}});
    struct Step {
        const char* selected;  // titles; "" for no selection
        bool canSelectPrevious, canSelectNext;
        const char* afterPrevious;
        const char* afterNext;
    };
    // Example: with bravo and delta selected, stepping starts at bravo, index 1, so previous gives
    // alpha and next gives charlie. At echo, next keeps echo.
    const Step steps[] = {
        {"", false, false, "", ""},
        {"alpha", false, true, "alpha", "bravo"},
        {"charlie", true, true, "bravo", "delta"},
        {"echo", true, false, "delta", "echo"},
        {"bravo delta", true, true, "alpha", "charlie"},
        {"delta echo", true, true, "charlie", "echo"},
    };
    for (const Step& step : steps) {
        const auto selectAgain = [&] {
            std::vector<ObjectRef> records;
            for (const QString& title : words(step.selected)) records.push_back(arranged(title.toLatin1().constData()));
            filelist_.setSelectedObjects(records);
        };
        // Each step moves the selection, so it is restored before selectNext starts from the same
        // place.
        selectAgain();
        EXPECT_EQ(filelist_.canSelectPrevious(), step.canSelectPrevious) << step.selected;
        EXPECT_EQ(filelist_.canSelectNext(), step.canSelectNext) << step.selected;
        filelist_.selectPrevious();
        EXPECT_EQ(titlesOf(filelist_.selectedObjects()), words(step.afterPrevious)) << step.selected;
        selectAgain();
        filelist_.selectNext();
        EXPECT_EQ(titlesOf(filelist_.selectedObjects()), words(step.afterNext)) << step.selected;
    }
}

TEST_F(ControllerTest, ChangedValuesRepaintAndResort) {
    filelist_.setSortDescriptors({{QStringLiteral("title")}});
    arrangements_ = 0;
    // Renaming alpha to zulu must move it to the end in one rearrangement once the change is
    // processed.
    arranged("alpha")->setValue(u"title", QStringLiteral("zulu"));
    context_->processPendingChanges();
    EXPECT_EQ(arrangements_, 1);
    EXPECT_EQ(titlesOf(filelist_.arrangedObjects()), words("bravo charlie delta echo zulu"));

    context_->insertObject(u"applist");
    context_->processPendingChanges();
    EXPECT_EQ(arrangements_, 1) << "other entities' changes leave the list alone";
}

// The import re-applies the filter right after inserting its records, before the context
// has told anyone about them: each new filter must see the records as they are.
TEST_F(ControllerTest, NewFilterSeesChangesNotYetProcessed) {
    filelist_.setSortDescriptors({{QStringLiteral("title")}});
    // Each call sets a new filter and returns the titles it arranges. No call processes pending
    // changes first.
    const auto containing = [this](const char* text) {
        filelist_.setFilterPredicate(Predicate::containsCaseInsensitive(QStringLiteral("title"), QLatin1String(text)));
        return titlesOf(filelist_.arrangedObjects());
    };
    EXPECT_EQ(containing("a"), words("alpha bravo charlie delta"));
    item("aardvark");
    EXPECT_EQ(containing("A"), words("aardvark alpha bravo charlie delta"));
    arranged("delta")->setValue(u"title", QStringLiteral("abacus"));
    EXPECT_EQ(containing("a"), words("aardvark abacus alpha bravo charlie"));
    context_->deleteObject(arranged("bravo"));
    EXPECT_EQ(containing("A"), words("aardvark abacus alpha charlie"));
    // The insert, rename and delete were never processed, and one undo is expected to revert all
    // three.
    ASSERT_TRUE(context_->undo());
    EXPECT_EQ(containing("a"), words("alpha bravo charlie delta"));
}

// A library large enough to be searched by several threads finds what one fetch finds, in
// the same order, also with a filter that follows a relationship (searched by one thread).
TEST_F(ControllerTest, LargeLibrariesAreFilteredAsOneFetchFilters) {
    // 777 records past parallelMatchMinimum put the match on the multi-threaded path.
    const std::size_t count = ArrayController::parallelMatchMinimum + 777;
    const ObjectRef trip = node("Trip", false, nullptr, 3);
    trip->setValue(u"uniqueId", QStringLiteral("00000001"));
    for (std::size_t i = 0; i < count; ++i) {
        ObjectRef record = context_->insertObject(u"filelist");
        // The first number comes from multiplying by 7919, so it scatters across titles. One
        // record in three says "Beach house" and the rest say "beach", which mixes the case.
        record->setValue(u"title", QStringLiteral("clip %1 %2").arg(i * 7919 % count).arg(i % 3 ? "beach" : "Beach house"));
        // Every fifth record links to the "Trip" playlist, so the relationship filter has records
        // to match.
        if (i % 5 == 0) record->addRelatedObject(u"rlt_playlist", trip);
    }
    context_->processPendingChanges();
    // Descending by title, so the comparison also checks that the parallel search keeps the
    // reverse order.
    filelist_.setSortDescriptors({{QStringLiteral("title"), false}});
    // The second filter nests or inside and with a test on uniqueId that matches nothing. The
    // third follows rlt_playlist through any.
    const std::vector<Predicate> filters = {
        Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("HOUSE")),
        Predicate::andOf({Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("7")),
                          Predicate::orOf({Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("beach")),
                                           Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("none"))})}),
        Predicate::any(Predicate::in(QStringLiteral("rlt_playlist.uniqueId"), {QStringLiteral("00000001")})),
    };
    for (const Predicate& filter : filters) {
        filelist_.setFilterPredicate(filter);
        const std::vector<ObjectRef> fetched =
            context_->fetch({QStringLiteral("filelist"), filter, filelist_.sortDescriptors()});
        EXPECT_EQ(filelist_.arrangedObjects(), fetched);
    }
    // Each filter matches at least one record, so none of the comparisons above passes only
    // because both lists are empty.
    for (const Predicate& filter : filters) EXPECT_FALSE(context_->fetch({QStringLiteral("filelist"), filter, {}}).empty());
}

// A new order moves the records the controller already holds instead of fetching them
// again: each order must still be the one the context's fetch gives, ties in the order the
// records were made, unset values first, texts by their UTF-16 units (a text before its
// longer continuations, even ones of U+0000), and again after records change.
TEST_F(ControllerTest, EveryOrderIsTheOrderOfTheContextsFetch) {
    const std::vector<QString> texts = {QStringLiteral("/home/anna/Movies/Holiday/Rome/a.mp4"),
                                        QStringLiteral("/home/anna/Movies/Holiday/Rome/a.mp4"),
                                        QStringLiteral("/home/anna/Movies/Holiday/Rome/a.mp4x"),
                                        QStringLiteral("/home/anna/Movies/Holiday/Rom"),
                                        QStringLiteral("/home/bert"),
                                        QString(),
                                        QStringLiteral("ab"),
                                        QString::fromUtf16(u"ab\0", 3),
                                        QString::fromUtf16(u"ab\0\0\0", 5),
                                        QString::fromUtf16(u"ab\0\0\0x", 6),
                                        QStringLiteral("abcd"),
                                        QStringLiteral("abcd"),
                                        QString::fromUtf16(u"\uffff"),
                                        QString::fromUtf16(u"\U0001F600"),
                                        QStringLiteral("Zebra"),
                                        QStringLiteral("zebra")};
    // Sixteen texts times nine gives 144 records. Since 7 and 16 share no factor, i * 7 % 16
    // cycles through every text.
    for (std::size_t i = 0; i < texts.size() * 9; ++i) {
        ObjectRef record = context_->insertObject(u"filelist");
        // Every third record has no path; sizes repeat so that they tie too.
        if (i % 3 != 1) record->setValue(u"filePath", texts[i * 7 % texts.size()]);
        // Every fourth record has no size, and the rest have sizes 0 to 4 that repeat, so there
        // are many ties and unset values.
        if (i % 4 != 0) record->setValue(u"fileSize", static_cast<qint64>(i % 5));
    }
    context_->processPendingChanges();
    const auto expectFetchOrder = [this](const QString& key, bool ascending) {
        filelist_.setSortDescriptors({{key, ascending}});
        EXPECT_EQ(filelist_.arrangedObjects(), context_->fetch({QStringLiteral("filelist"), std::nullopt, {{key, ascending}}}))
            << qPrintable(key) << (ascending ? " ascending" : " descending");
    };
    // Only the five seed records have titles, so sorting by title mostly orders unset values and
    // their ties. filePath ascending comes last again, to re-sort from a different order.
    const std::vector<std::pair<QString, bool>> orders = {
        {QStringLiteral("filePath"), true}, {QStringLiteral("filePath"), false}, {QStringLiteral("fileSize"), false},
        {QStringLiteral("title"), true},    {QStringLiteral("fileSize"), true},  {QStringLiteral("filePath"), true}};
    for (const auto& [key, ascending] : orders) expectFetchOrder(key, ascending);

    // These changes are not processed before the orders are applied again, so each new order must
    // take them into account.
    arranged("echo")->setValue(u"filePath", QStringLiteral("/home/anna"));
    context_->deleteObject(arranged("alpha"));
    item("foxtrot")->setValue(u"filePath", QStringLiteral("ab"));
    for (const auto& [key, ascending] : orders) expectFetchOrder(key, ascending);

    // Two keys: size ascending, with equal sizes broken by path descending.
    filelist_.setSortDescriptors({{QStringLiteral("fileSize"), true}, {QStringLiteral("filePath"), false}});
    EXPECT_EQ(filelist_.arrangedObjects(), context_->fetch({QStringLiteral("filelist"), std::nullopt, filelist_.sortDescriptors()}));
}

TEST_F(ControllerTest, TreeShowsTopLevelAndChildrenInOrder) {
    // Only the parentless folder is a root. Its children come in index order, even though Second
    // was inserted first.
    EXPECT_EQ(titlesOf(playlists_.rootObjects()), words("Folder"));
    EXPECT_EQ(titlesOf(playlists_.childObjects(folder_)), words("First Second"));
    ObjectRef first = playlists_.childObjects(folder_).front();
    // The duplicate and the filelist record are dropped, so only First is selected.
    playlists_.setSelectedObjects({first, first, arranged("alpha")});
    EXPECT_EQ(titlesOf(playlists_.selectedObjects()), words("First"));

    context_->deleteObject(first);
    context_->processPendingChanges();
    // Deleting a selected node removes it from the selection once the change is processed.
    EXPECT_TRUE(playlists_.selectedObjects().empty());
    EXPECT_EQ(titlesOf(playlists_.childObjects(folder_)), words("Second"));
}

TEST_F(ControllerTest, RecordsAreReachedByEntityName) {
    // 00000003 is echo, and 00000001 and 00000005 below are delta and bravo.
    auto found = records_.getObjectsWithPred(QStringLiteral("filelist"), Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("00000003")));
    EXPECT_EQ(titlesOf(found), words("echo"));
    found = records_.getObjectsWithPred(QStringLiteral("filelist"), Predicate::in(QStringLiteral("uniqueId"), {QStringLiteral("00000001"), QStringLiteral("00000005")}));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(records_.getObjectsWithPred(QStringLiteral("filelist"), Predicate::equal(QStringLiteral("rating"), 1)).empty());
    EXPECT_TRUE(records_.getAllObjects(QStringLiteral("movies")).empty());
    // The text ids are read as integers, so the largest is 5. The largest playlist index is
    // Second's 2.
    EXPECT_EQ(records_.getMaxIntValueFromEntityWithColumn(QStringLiteral("filelist"), QStringLiteral("uniqueId")), 5);
    EXPECT_EQ(records_.getMaxIntValueFromEntityWithColumn(QStringLiteral("playlist"), QStringLiteral("index")), 2);

    EXPECT_EQ(records_.getManagedObjectContext(QStringLiteral("filelist")), context_);
    EXPECT_EQ(records_.getManagedObjectContext(QStringLiteral("playlist")), context_);
    EXPECT_EQ(records_.getManagedObjectContext(QStringLiteral("applist")), context_);
    // An entity that has no controller has no context.
    EXPECT_EQ(records_.getManagedObjectContext(QStringLiteral("movies")), nullptr);
}

TEST_F(ControllerTest, SelectionsAreThoseOfTheSharedControllers) {
    // An empty selection gives an empty list, while applist and an unknown entity below give no
    // list at all.
    EXPECT_EQ(records_.getSelectedObjects(QStringLiteral("filelist")), std::vector<ObjectRef>{});
    EXPECT_EQ(records_.getSelectedObject(QStringLiteral("filelist")), nullptr);
    filelist_.setSelectedObjects({arranged("bravo"), arranged("delta")});
    // The records come back in arranged order, where delta comes before bravo, not in the order
    // they were selected. getSelectedObject returns the first of them.
    EXPECT_EQ(titlesOf(*records_.getSelectedObjects(QStringLiteral("filelist"))), words("delta bravo"));
    EXPECT_EQ(records_.getSelectedObject(QStringLiteral("filelist"))->stringValue(u"title"), QStringLiteral("delta"));
    playlists_.setSelectedObjects({folder_});
    EXPECT_EQ(records_.getSelectedObject(QStringLiteral("playlist")), folder_);
    EXPECT_EQ(records_.getSelectedObjects(QStringLiteral("applist")), std::nullopt);
    EXPECT_EQ(records_.getSelectedObjects(QStringLiteral("movies")), std::nullopt);
}

TEST_F(ControllerTest, RemovesRecordsAndTheirLinks) {
    ObjectRef first = playlists_.childObjects(folder_).front();
    first->addRelatedObject(u"rlt_filelist", arranged("alpha"));
    // Removing alpha also removes it from the playlist's rlt_filelist.
    records_.removeObjectsWithArray({arranged("alpha")});
    EXPECT_TRUE(first->relatedObjects(u"rlt_filelist").empty());
    records_.removeAllObjects(QStringLiteral("playlist"));
    EXPECT_TRUE(records_.getAllObjects(QStringLiteral("playlist")).empty());
    // With no playlists left, the largest index reads as 0.
    EXPECT_EQ(records_.getMaxIntValueFromEntityWithColumn(QStringLiteral("playlist"), QStringLiteral("index")), 0);
    EXPECT_EQ(records_.getAllObjects(QStringLiteral("filelist")).size(), 4u);
}

}  // namespace
}  // namespace cinebrook::testing
