/*
 * Tests ObjectContext behaviour. It covers deletes and their undo with both sides of each relation
 * kept in step, to-one relations moving objects between inverse sets, refused relations and
 * values, object URIs before and after saving, hasChanges across edits, undo and save, change
 * batches as both observer notifications and undo steps, objects that outlive their context,
 * editor commit requests, and how setValue converts or refuses values per attribute type. Tests
 * using ScratchStore open a second context on the same store to see what a save wrote.
 */
#include "StoreFiles.h"
#include "TestModel.h"

#include <QCoreApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace platform::objectstore::testing {
namespace {

// Sorted, so comparisons ignore the order in which relations hold their objects.
QStringList idsOf(const std::vector<ObjectRef>& objects) {
    QStringList ids;
    for (const ObjectRef& object : objects) ids.append(object->stringValue(u"uniqueId"));
    ids.sort();
    return ids;
}

// Records a non-fatal failure unless exactly one object matches, and returns the first match or
// nullptr.
ObjectRef only(const ObjectContext& context, const QString& entity, const QString& uniqueId) {
    auto found = context.fetch({entity, Predicate::equal(QStringLiteral("uniqueId"), uniqueId)});
    EXPECT_EQ(found.size(), 1u) << entity.toStdString() << " " << uniqueId.toStdString();
    return found.empty() ? nullptr : found[0];
}

class SampleContextTest : public ::testing::Test {
protected:
    // Closing the batch here makes the sample contents their own undo step, so a test's first undo
    // reverts only the test's own changes.
    void SetUp() override {
        fillSampleContents(context_);
        context_.processPendingChanges();
    }
    ObjectRef item(const char* id) { return only(context_, QStringLiteral("item"), QString::fromLatin1(id)); }
    ObjectRef list(const char* id) { return only(context_, QStringLiteral("list"), QString::fromLatin1(id)); }

    ObjectContext context_{std::make_shared<StoreCoordinator>(makeTestModel())};
};

// Both deletes fall in one batch and are undone in one step. While deleted, the item is gone from
// every list's items, road loses its parent, and writes to the deleted item are refused. Undo
// restores both sides of each relation, and redo repeats the whole step.
TEST_F(SampleContextTest, UndoOfADeleteRestoresBothSidesOfEveryRelation) {
    ObjectRef alpha = item("00000001");
    ObjectRef road = list("00000002");
    ObjectRef sea = list("00000003");
    ObjectRef folder = list("00000001");

    ASSERT_TRUE(context_.deleteObject(alpha));
    ASSERT_TRUE(context_.deleteObject(folder));
    context_.processPendingChanges();
    EXPECT_TRUE(alpha->isDeleted());
    EXPECT_EQ(idsOf(road->relatedObjects(u"items")), QStringList{QStringLiteral("00000002")});
    EXPECT_TRUE(sea->relatedObjects(u"items").empty());
    EXPECT_EQ(road->relatedObject(u"parent"), nullptr);
    EXPECT_FALSE(alpha->setValue(u"title", QStringLiteral("refused")));

    ASSERT_TRUE(context_.undo());
    EXPECT_FALSE(alpha->isDeleted());
    EXPECT_EQ(idsOf(alpha->relatedObjects(u"lists")), (QStringList{QStringLiteral("00000002"), QStringLiteral("00000003")}));
    EXPECT_EQ(idsOf(road->relatedObjects(u"items")), (QStringList{QStringLiteral("00000001"), QStringLiteral("00000002")}));
    EXPECT_EQ(idsOf(sea->relatedObjects(u"items")), QStringList{QStringLiteral("00000001")});
    EXPECT_EQ(road->relatedObject(u"parent"), folder);
    EXPECT_EQ(idsOf(folder->relatedObjects(u"children")), QStringList{QStringLiteral("00000002")});
    EXPECT_EQ(idsOf(context_.fetch({QStringLiteral("item")})).size(), 3);

    ASSERT_TRUE(context_.redo());
    EXPECT_TRUE(alpha->isDeleted());
    EXPECT_TRUE(sea->relatedObjects(u"items").empty());
    EXPECT_EQ(road->relatedObject(u"parent"), nullptr);
}

// Setting the to-one side removes road from folder's children and adds it to sea's. Adding from
// the to-many side moves it back and clears sea's set.
TEST_F(SampleContextTest, ToOneRelationMovesTheObjectBetweenInverseSets) {
    ObjectRef road = list("00000002");
    ObjectRef folder = list("00000001");
    ObjectRef sea = list("00000003");
    ASSERT_TRUE(sea->setValue(u"isFolder", true));

    ASSERT_TRUE(road->setRelatedObject(u"parent", sea));
    EXPECT_TRUE(folder->relatedObjects(u"children").empty());
    EXPECT_EQ(sea->relatedObjects(u"children"), std::vector<ObjectRef>{road});

    ASSERT_TRUE(folder->addRelatedObject(u"children", road));
    EXPECT_TRUE(sea->relatedObjects(u"children").empty());
    EXPECT_EQ(road->relatedObject(u"parent"), folder);
}

// The relation calls refuse an object of the wrong entity, the to-one call used on a to-many key
// or the reverse, an unknown key, an object from another context and a deleted object. Deleting an
// already deleted object is refused as well.
TEST_F(SampleContextTest, RelationsRefuseWrongEntitiesKindsAndDeletedObjects) {
    ObjectRef alpha = item("00000001");
    ObjectRef road = list("00000002");
    EXPECT_FALSE(road->setRelatedObject(u"parent", alpha));
    EXPECT_FALSE(road->addRelatedObject(u"parent", list("00000001")));
    EXPECT_FALSE(road->setRelatedObject(u"children", list("00000001")));
    EXPECT_FALSE(road->addRelatedObject(u"nothing", alpha));

    ObjectContext other(std::make_shared<StoreCoordinator>(makeTestModel()));
    EXPECT_FALSE(road->addRelatedObject(u"items", other.insertObject(u"item")));

    ObjectRef gone = context_.insertObject(u"item");
    context_.deleteObject(gone);
    EXPECT_FALSE(road->addRelatedObject(u"items", gone));
    EXPECT_FALSE(context_.deleteObject(gone));
}

// The URI stays the same from insert through save, and a fresh context on the same store resolves
// it too. Each altered form fails to resolve: empty, another entity, another store, the next
// number, the number without its "p" prefix, and an extra path segment. A delete stops resolution
// and undo restores it.
TEST_F(SampleContextTest, UriOfAnUnsavedObjectResolvesAndKeepsResolvingAfterSaving) {
    ScratchStore store;
    auto context = store.openContext();
    ObjectRef fresh = context->insertObject(u"list");
    fresh->setValue(u"uniqueId", QStringLiteral("00000042"));
    const QString uri = fresh->uri();

    EXPECT_EQ(context->objectForUri(uri), fresh);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(context->objectForUri(uri), fresh);
    auto reopened = store.openContext();
    ObjectRef found = reopened->objectForUri(uri);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->stringValue(u"uniqueId"), QStringLiteral("00000042"));

    const QString storeId = context->storeIdentifier();
    const QString number = QString::number(fresh->objectNumber());
    for (const QString& wrong : {QString(), QStringLiteral("x-objectstore://%1/item/p%2").arg(storeId, number),
                                 QStringLiteral("x-objectstore://other/list/p%1").arg(number),
                                 QStringLiteral("x-objectstore://%1/list/p%2").arg(storeId).arg(fresh->objectNumber() + 1),
                                 QStringLiteral("x-objectstore://%1/list/%2").arg(storeId, number), uri + QStringLiteral("/more")})
        EXPECT_EQ(context->objectForUri(wrong), nullptr) << wrong.toStdString();

    context->deleteObject(fresh);
    EXPECT_EQ(context->objectForUri(uri), nullptr);
    context->undo();
    EXPECT_EQ(context->objectForUri(uri), fresh);
}

TEST(ObjectContextTest, HasChangesFollowsInsertsEditsDeletesUndoAndSave) {
    ScratchStore store;
    auto context = store.openContext();
    EXPECT_FALSE(context->hasChanges());

    ObjectRef item = context->insertObject(u"item");
    EXPECT_TRUE(context->hasChanges());
    context->undo();
    EXPECT_FALSE(context->hasChanges()) << "an undone insert leaves nothing to save";

    context->redo();
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());

    // Setting an already unset value to unset counts as no change.
    item->setValue(u"title", QVariant());
    EXPECT_FALSE(context->hasChanges()) << "unsetting an unset value is no change";
    item->setValue(u"title", QStringLiteral("t"));
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());

    context->deleteObject(item);
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(store.openContext()->fetch({QStringLiteral("item")}).empty());

    context->undo();  // the delete, after it was saved: the item is new to the store again
    EXPECT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());
    EXPECT_EQ(store.openContext()->fetch({QStringLiteral("item")}).size(), 1u);
}

// Changes wait until processPendingChanges. An object inserted and edited in the same batch is
// reported only as inserted. In the second batch, both the retitled list and the one given a
// parent are reported as updated. Each undo reverts a whole batch and notifies observers once, and
// undoing the inserts reports both objects as deleted.
TEST(ObjectContextTest, ObserversHearEachBatchOnceAndEachBatchIsOneUndoStep) {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    std::vector<ObjectChanges> heard;
    context.addChangeObserver([&](const ObjectChanges& changes) { heard.push_back(changes); });

    ObjectRef first = context.insertObject(u"list");
    ObjectRef second = context.insertObject(u"list");
    first->setValue(u"title", QStringLiteral("one"));
    EXPECT_TRUE(heard.empty());
    context.processPendingChanges();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].inserted, (std::vector<ObjectRef>{first, second}));
    EXPECT_TRUE(heard[0].updated.empty()) << "new objects are reported as inserted only";

    first->setValue(u"title", QStringLiteral("two"));
    second->setRelatedObject(u"parent", first);
    context.processPendingChanges();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].updated, (std::vector<ObjectRef>{first, second}));

    context.undo();
    EXPECT_EQ(first->stringValue(u"title"), QStringLiteral("one"));
    EXPECT_EQ(second->relatedObject(u"parent"), nullptr);
    ASSERT_EQ(heard.size(), 3u);
    context.undo();
    EXPECT_TRUE(context.fetch({QStringLiteral("list")}).empty());
    EXPECT_EQ(heard.back().deleted, (std::vector<ObjectRef>{first, second}));
    EXPECT_FALSE(context.canUndo());
    EXPECT_TRUE(context.canRedo());

    context.insertObject(u"item");
    context.processPendingChanges();
    EXPECT_FALSE(context.canRedo()) << "a new change ends what could be redone";
}

// A batch names the change count it brings its observers up to: a change an observer makes
// while it is told counts beyond it and comes in the next batch.
TEST(ObjectContextTest, EachBatchNamesTheChangeCountItCovers) {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    std::vector<ObjectChanges> heard;
    std::vector<quint64> countsWhenTold;
    ObjectRef list = context.insertObject(u"list");
    context.addChangeObserver([&](const ObjectChanges& changes) {
        heard.push_back(changes);
        // The title changes only while the first batch is being told, so the second batch holds
        // that change alone.
        if (heard.size() == 1) list->setValue(u"title", QStringLiteral("set while told"));
        countsWhenTold.push_back(context.changeCount());
    });
    const quint64 beforeBatch = context.changeCount();
    context.processPendingChanges();
    ASSERT_EQ(heard.size(), 1u);
    // The first batch covers exactly the count reached before it was processed, not the change its
    // observer makes.
    EXPECT_EQ(heard[0].changeCount, beforeBatch);
    EXPECT_GT(countsWhenTold[0], heard[0].changeCount);

    context.processPendingChanges();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].updated, std::vector<ObjectRef>{list});
    EXPECT_EQ(heard[1].changeCount, countsWhenTold[0]);

    context.undo();
    ASSERT_EQ(heard.size(), 3u);
    // A batch caused by undo names the count after the undo.
    EXPECT_EQ(heard[2].changeCount, context.changeCount());
}

// An application object must exist for processEvents to run. Without any explicit
// processPendingChanges call, the inserts and the title edit close as a single batch and a single
// undo step.
TEST(ObjectContextTest, EventLoopClosesTheBatchByItself) {
    int argc = 1;
    char name[] = "objectstore_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    int batches = 0;
    context.addChangeObserver([&](const ObjectChanges&) { ++batches; });

    context.insertObject(u"item")->setValue(u"title", QStringLiteral("a"));
    context.insertObject(u"item");
    QCoreApplication::processEvents();
    EXPECT_EQ(batches, 1);

    context.undo();
    EXPECT_TRUE(context.fetch({QStringLiteral("item")}).empty()) << "both inserts were one step";
}

// Once the context is gone, attribute values can still be read, but relations read as empty or
// null, the URI is empty, and every write is refused.
TEST(ObjectContextTest, ObjectsKeptPastTheirContextAreInertButReadable) {
    ObjectRef kept;
    ObjectRef deletedAndKept;
    {
        ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
        fillSampleContents(context);
        kept = context.fetch({QStringLiteral("item"), Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("00000001"))}).at(0);
        deletedAndKept = context.fetch({QStringLiteral("list")}).at(0);
        context.deleteObject(deletedAndKept);
    }
    EXPECT_EQ(kept->stringValue(u"title"), QStringLiteral("Alpha"));
    EXPECT_TRUE(kept->relatedObjects(u"lists").empty());
    EXPECT_EQ(kept->uri(), QString());
    EXPECT_FALSE(kept->setValue(u"title", QStringLiteral("no context")));
    EXPECT_FALSE(kept->addRelatedObject(u"lists", deletedAndKept));
    EXPECT_EQ(deletedAndKept->relatedObject(u"parent"), nullptr);
}

// commitEditing succeeds only if no editor refuses. The count of 4 is 1 + 2 + 1, so in the second
// call both editors were asked.
TEST(ObjectContextTest, EditorsAreAskedToCommitAndOneRefusalIsEnough) {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    int asked = 0;
    context.addEditor([&] { return ++asked, true; });
    EXPECT_TRUE(context.commitEditing());
    auto refusing = context.addEditor([&] { return ++asked, false; });
    EXPECT_FALSE(context.commitEditing());
    context.removeEditor(refusing);
    EXPECT_TRUE(context.commitEditing());
    EXPECT_EQ(asked, 4);
}

// `stored` is what value() must return after an accepted set, compared by both value and type.
struct ValueCase {
    const char* key;
    QVariant value;
    bool accepted;
    QVariant stored;
};

void PrintTo(const ValueCase& c, std::ostream* out) { *out << c.key << " = " << c.value.toString().toStdString(); }

class AttributeValueTest : public ::testing::TestWithParam<ValueCase> {};

// The item starts with seconds 7 and title "before", so a refused set can be seen to leave the old
// value in place. The type is compared as well, which shows that 12 set on size is stored as a
// 64-bit integer.
TEST_P(AttributeValueTest, IsKeptInTheAttributesTypeOrRefused) {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    ObjectRef item = context.insertObject(u"item");
    item->setValue(u"seconds", 7);
    item->setValue(u"title", QStringLiteral("before"));
    const QVariant before = item->value(QString::fromLatin1(GetParam().key));

    EXPECT_EQ(item->setValue(QString::fromLatin1(GetParam().key), GetParam().value), GetParam().accepted);
    const QVariant after = item->value(QString::fromLatin1(GetParam().key));
    const QVariant expected = GetParam().accepted ? GetParam().stored : before;
    EXPECT_EQ(after.metaType(), expected.metaType());
    EXPECT_EQ(after, expected);
}

// size keeps 64 bits but refuses the largest unsigned value, and seconds refuses anything beyond
// 32 bits. A whole double converts to an integer, while a fraction or text "12" is refused. A
// boolean refuses the integer 1, a date refuses an invalid QDateTime, and setValue refuses a
// relationship or unknown key. Test names add the index because keys repeat.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeValueTest,
    ::testing::Values(
        ValueCase{"size", Q_INT64_C(3221225472), true, Q_INT64_C(3221225472)},
        ValueCase{"size", 12, true, Q_INT64_C(12)},
        ValueCase{"size", std::numeric_limits<qulonglong>::max(), false, {}},
        ValueCase{"seconds", Q_INT64_C(2147483647), true, 2147483647},
        ValueCase{"seconds", Q_INT64_C(2147483648), false, {}},
        ValueCase{"seconds", 90.0, true, 90},
        ValueCase{"seconds", 90.5, false, {}},
        ValueCase{"seconds", QStringLiteral("12"), false, {}},
        ValueCase{"seconds", QVariant(), true, QVariant()},
        ValueCase{"title", 5, false, {}},
        ValueCase{"title", QStringLiteral("after"), true, QStringLiteral("after")},
        ValueCase{"hasImage", 1, false, {}},
        ValueCase{"hasImage", true, true, true},
        ValueCase{"added", QDateTime(), false, {}},
        ValueCase{"added", QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC), true, QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)},
        ValueCase{"lists", QVariantList(), false, {}},
        ValueCase{"nothing", 1, false, {}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.key + std::to_string(info.index); });

}  // namespace
}  // namespace platform::objectstore::testing
