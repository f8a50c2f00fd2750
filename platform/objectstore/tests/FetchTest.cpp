/*
 * Tests fetching from an ObjectContext filled by fillSampleContents: predicates over attributes
 * and over to-one and to-many paths, sorting, the errors a malformed request reports,
 * Predicate::implies, and highestIntegerValue. The FetchTest fixture owns one context per test.
 * The parameterized predicate cases build their predicate through a callback that takes the
 * fixture, so a case comparing against an object can look it up in that test's own context.
 * Results are compared as lists of uniqueId strings.
 */
#include "HighestIntegerValue.h"
#include "TestModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform::objectstore::testing {
namespace {

// Keeps the fetch order, so sorting tests can compare with it.
QStringList idsInOrder(const std::vector<ObjectRef>& objects) {
    QStringList ids;
    for (const ObjectRef& object : objects) ids.append(object->stringValue(u"uniqueId"));
    return ids;
}

class FetchTest : public ::testing::Test {
public:
    FetchTest() { fillSampleContents(context_); }

    // Returns nullptr when no object has that id, and a predicate built from it then compares
    // against no object.
    ObjectRef object(const char* entity, const char* id) {
        auto found = context_.fetch({QLatin1String(entity), Predicate::equal(QStringLiteral("uniqueId"), QLatin1String(id))});
        return found.empty() ? nullptr : found[0];
    }
protected:
    // Sorting on uniqueId lets each expected list be written in ascending id order. A fetch error
    // is recorded as a non-fatal failure and leaves the list empty.
    QStringList fetchIds(const char* entity, const std::optional<Predicate>& predicate) {
        QString error;
        auto objects = context_.fetch({QLatin1String(entity), predicate, {{QStringLiteral("uniqueId")}}}, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return idsInOrder(objects);
    }

    ObjectContext context_{std::make_shared<StoreCoordinator>(makeTestModel())};
};

struct PredicateCase {
    const char* name;
    const char* entity;
    // A callback rather than a ready Predicate, because the objects a case refers to exist only
    // once the fixture has filled its context.
    std::function<Predicate(FetchTest&)> predicate;
    QStringList expected;
};

void PrintTo(const PredicateCase& c, std::ostream* out) { *out << c.name; }

class PredicateFetchTest : public FetchTest, public ::testing::WithParamInterface<PredicateCase> {};

TEST_P(PredicateFetchTest, FindsExactlyTheMatchingObjects) {
    EXPECT_EQ(fetchIds(GetParam().entity, GetParam().predicate(*this)), GetParam().expected);
}

const QString id1 = QStringLiteral("00000001");
const QString id2 = QStringLiteral("00000002");
const QString id3 = QStringLiteral("00000003");

Predicate equal(const char* key, const QVariant& value) { return Predicate::equal(QLatin1String(key), value); }

// Among these cases, text in an `in` list is never compared as a number: "0" misses the item whose
// size is the number 0, and neither a null nor an empty string matches an unset size. A double
// matches an equal 64-bit integer, and QVariant() matches both an unset attribute and an empty
// to-one. ANY of a contains with an empty string matches every item that has at least one list. An
// empty AND matches all objects and an empty OR matches none.
INSTANTIATE_TEST_SUITE_P(
    Cases, PredicateFetchTest,
    ::testing::Values(
        PredicateCase{"string equal", "item", [](FetchTest&) { return equal("uniqueId", id2); }, {id2}},
        PredicateCase{"no match", "item", [](FetchTest&) { return equal("uniqueId", QStringLiteral("2")); }, {}},
        PredicateCase{"in", "item", [](FetchTest&) { return Predicate::in(QStringLiteral("uniqueId"), {id3, id1, QStringLiteral("x")}); }, {id1, id3}},
        PredicateCase{"in texts is never a number", "item", [](FetchTest&) { return Predicate::in(QStringLiteral("size"), {QStringLiteral("0"), QStringLiteral("3221225472")}); }, {}},
        PredicateCase{"in texts and a number", "item", [](FetchTest&) { return Predicate::in(QStringLiteral("size"), {QStringLiteral("x"), 0}); }, {id2}},
        PredicateCase{"in texts is not unset", "item", [](FetchTest&) { return Predicate::in(QStringLiteral("size"), {QString(), QStringLiteral("")}); }, {}},
        PredicateCase{"contains ignoring case", "item", [](FetchTest&) { return Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("aLP")); }, {id1}},
        PredicateCase{"contains beyond ASCII", "item", [](FetchTest&) { return Predicate::containsCaseInsensitive(QStringLiteral("title"), QString::fromUtf8("\xc3\xbc""N")); }, {id3}},
        PredicateCase{"bool equal NO", "list", [](FetchTest&) { return equal("isFolder", false); }, {id2, id3}},
        PredicateCase{"number equal across widths", "item", [](FetchTest&) { return equal("size", 3221225472.0); }, {id1}},
        PredicateCase{"unset equals null", "item", [](FetchTest&) { return equal("size", QVariant()); }, {id3}},
        PredicateCase{"to-one equals object", "list", [](FetchTest& t) { return equal("parent", QVariant::fromValue(t.object("list", "00000001"))); }, {id2}},
        PredicateCase{"to-one equals none", "list", [](FetchTest&) { return equal("parent", QVariant()); }, {id1, id3}},
        PredicateCase{"to-one then attribute", "list", [](FetchTest&) { return equal("parent.title", QStringLiteral("Trips")); }, {id2}},
        PredicateCase{"ANY through to-many to attribute", "item", [](FetchTest&) { return Predicate::any(Predicate::in(QStringLiteral("lists.uniqueId"), {id3})); }, {id1}},
        PredicateCase{"ANY over objects", "list", [](FetchTest& t) { return Predicate::any(Predicate::in(QStringLiteral("items"), {QVariant::fromValue(t.object("item", "00000002"))})); }, {id2}},
        PredicateCase{"ANY two steps", "list", [](FetchTest&) { return Predicate::any(Predicate::equal(QStringLiteral("children.items.uniqueId"), id2)); }, {id1}},
        PredicateCase{"ANY over nothing", "item", [](FetchTest&) { return Predicate::any(Predicate::containsCaseInsensitive(QStringLiteral("lists.title"), QString())); }, {id1, id2}},
        PredicateCase{"AND", "item", [](FetchTest&) { return Predicate::andOf({Predicate::any(equal("lists.title", QStringLiteral("Road"))), equal("hasImage", false)}); }, {id2}},
        PredicateCase{"OR", "item", [](FetchTest&) { return Predicate::orOf({equal("uniqueId", id3), Predicate::containsCaseInsensitive(QStringLiteral("title"), QStringLiteral("bell"))}); }, {id2, id3}},
        PredicateCase{"empty AND", "list", [](FetchTest&) { return Predicate::andOf({}); }, {id1, id2, id3}},
        PredicateCase{"empty OR", "list", [](FetchTest&) { return Predicate::orOf({}); }, {}}),
    [](const ::testing::TestParamInfo<PredicateCase>& info) {
        // gtest names allow only letters, digits and underscores, so "to-one equals object"
        // becomes "to_one_equals_object".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// The two new lists have index 1, are not folders and have no title. Descending index puts them
// after id3 and id2, in insertion order. Sorting by isFolder descending puts id1, the folder,
// first. Then, ascending by title, the untitled lists come before id2 and id3, so an unset title
// sorts ahead of a set one.
TEST_F(FetchTest, SortsByEachDescriptorInTurnAndKeepsInsertionOrderForTies) {
    for (const char* id : {"00000004", "00000005"}) {
        ObjectRef list = context_.insertObject(u"list");
        list->setValue(u"uniqueId", QLatin1String(id));
        list->setValue(u"index", 1);
        list->setValue(u"isFolder", false);
    }
    // {key, false} sorts descending; a descriptor with only a key sorts ascending.
    auto byIndexDescending = context_.fetch({QStringLiteral("list"), std::nullopt, {{QStringLiteral("index"), false}}});
    EXPECT_EQ(idsInOrder(byIndexDescending), (QStringList{id3, id2, QStringLiteral("00000004"), QStringLiteral("00000005"), id1}));
    auto byFolderThenTitle = context_.fetch({QStringLiteral("list"), std::nullopt, {{QStringLiteral("isFolder"), false}, {QStringLiteral("title")}}});
    EXPECT_EQ(idsInOrder(byFolderThenTitle), (QStringList{id1, QStringLiteral("00000004"), QStringLiteral("00000005"), id2, id3}));
}

struct FetchErrorCase {
    const char* name;
    FetchRequest request;
    const char* error;
};

void PrintTo(const FetchErrorCase& c, std::ostream* out) { *out << c.name; }

class FetchErrorTest : public ::testing::TestWithParam<FetchErrorCase> {};

// A failing request must both return no objects and report the exact message.
TEST_P(FetchErrorTest, GivesNothingAndSaysWhy) {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    fillSampleContents(context);
    QString error;
    EXPECT_TRUE(context.fetch(GetParam().request, &error).empty());
    EXPECT_EQ(error, QLatin1String(GetParam().error));
}

// The unknown key inside OR is reported even though the first clause alone could decide the
// result, so the whole predicate is checked against the model. A path through a to-many key needs
// ANY, and a relationship cannot be used as a sort key.
INSTANTIATE_TEST_SUITE_P(
    Cases, FetchErrorTest,
    ::testing::Values(
        FetchErrorCase{"UnknownEntity", {QStringLiteral("movie")}, "no entity \"movie\""},
        FetchErrorCase{"UnknownKey", {QStringLiteral("item"), equal("rating", 1)}, "item has no key \"rating\""},
        FetchErrorCase{"PathPastAttribute", {QStringLiteral("item"), equal("title.length", 1)}, "\"title\" of item is an attribute, not a relationship"},
        FetchErrorCase{"ToManyWithoutAny", {QStringLiteral("item"), equal("lists.title", QStringLiteral("Road"))}, "the to-many key \"lists\" of item needs ANY"},
        FetchErrorCase{"UnknownKeyInsideOr", {QStringLiteral("list"), Predicate::orOf({equal("title", 1), equal("parent.nothing", 1)})}, "list has no key \"nothing\""},
        FetchErrorCase{"SortByRelationship", {QStringLiteral("list"), std::nullopt, {{QStringLiteral("parent")}}}, "list has no attribute \"parent\" to sort by"}),
    [](const ::testing::TestParamInfo<FetchErrorCase>& info) { return std::string(info.param.name); });

// ANY accepts only a comparison; wrapping a compound predicate throws std::invalid_argument.
TEST(PredicateTest, AnyAppliesOnlyToComparisons) {
    EXPECT_THROW(Predicate::any(Predicate::andOf({})), std::invalid_argument);
}

// Whether a search typed further may look among the last one's matches alone: only when
// each of the old words lies within a new one, on the same key paths, under the same parts
// (words with characters of two UTF-16 units are not trusted to).
TEST(PredicateTest, ImpliesOnlyWhatItsShapeProves) {
    auto contains = [](const char* key, const QString& text) { return Predicate::containsCaseInsensitive(QLatin1String(key), text); };
    // Each word must occur in title or path, forming an AND of ORs, which is the shape of a typed
    // search.
    auto words = [&](std::initializer_list<const char*> texts) {
        std::vector<Predicate> clauses;
        for (const char* text : texts)
            clauses.push_back(Predicate::orOf({contains("title", QLatin1String(text)), contains("path", QLatin1String(text))}));
        return Predicate::andOf(std::move(clauses));
    };
    // playlist and otherPlaylist are built identically. The cases below expect implies to treat
    // copies of playlist as the same part and otherPlaylist as a different one, even though their
    // contents match.
    const Predicate playlist = Predicate::any(Predicate::in(QStringLiteral("lists.uniqueId"), {QStringLiteral("1")}));
    const Predicate otherPlaylist = Predicate::any(Predicate::in(QStringLiteral("lists.uniqueId"), {QStringLiteral("1")}));
    struct Case {
        const char* name;
        Predicate narrower;
        Predicate wider;
        bool implies;
    };
    // "other case" is false: the words are matched case-insensitively, yet implies still does not
    // accept "Holi" as containing "hol". "other key" is true because a title-only clause matches
    // no more than title-or-path, while "key added" is the reverse and false. An empty wider word
    // is never implied.
    const std::vector<Case> cases = {
        {"longer word", words({"holi"}), words({"hol"}), true},
        {"word inside", words({"holiday"}), words({"lid"}), true},
        {"another word", words({"holiday", "r"}), words({"holiday"}), true},
        {"words swapped", words({"rome", "holiday"}), words({"holiday", "rome"}), true},
        {"shorter word", words({"hol"}), words({"holi"}), false},
        {"word removed", words({"holiday"}), words({"holiday", "r"}), false},
        {"other case", words({"Holi"}), words({"hol"}), false},
        {"other key", Predicate::orOf({contains("title", QStringLiteral("holi"))}), words({"hol"}), true},
        {"key added", words({"holi"}), Predicate::orOf({contains("title", QStringLiteral("hol"))}), false},
        {"same parts", Predicate::andOf({words({"holi"}), playlist}), Predicate::andOf({words({"hol"}), playlist}), true},
        {"equal but other parts", Predicate::andOf({words({"holi"}), otherPlaylist}), Predicate::andOf({words({"hol"}), playlist}), false},
        {"part dropped", words({"holi"}), Predicate::andOf({words({"hol"}), playlist}), false},
        {"empty word", contains("title", QStringLiteral("a")), contains("title", QString()), false},
        {"half a character", contains("title", QString::fromUtf16(u"\U00010400")), contains("title", QString(QChar(0xDC00))), false},
        {"a character of two units", contains("title", QString::fromUtf16(u"x\U00010400")), contains("title", QString::fromUtf16(u"\U00010400")), false},
        {"ANY and not", Predicate::any(Predicate::containsCaseInsensitive(QStringLiteral("lists.title"), QStringLiteral("ab"))),
         Predicate::containsCaseInsensitive(QStringLiteral("lists.title"), QStringLiteral("a")), false},
    };
    // The case name goes into the failure message, since this loop is not a parameterized suite.
    for (const Case& c : cases) EXPECT_EQ(c.narrower.implies(c.wider), c.implies) << c.name;
}

struct HighestCase {
    const char* name;
    std::vector<QVariant> values;
    qint64 highest;
};

void PrintTo(const HighestCase& c, std::ostream* out) { *out << c.name; }

class HighestIntegerValueTest : public ::testing::TestWithParam<HighestCase> {};

// The values' type picks the key: strings go into uniqueId and anything else into index, which is
// also used for an empty list.
TEST_P(HighestIntegerValueTest, ReadsDigitsOnlyTextAndIntegers) {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    const bool strings = !GetParam().values.empty() && GetParam().values[0].metaType().id() == QMetaType::QString;
    for (const QVariant& value : GetParam().values)
        ASSERT_TRUE(context.insertObject(u"list")->setValue(strings ? u"uniqueId" : u"index", value));
    EXPECT_EQ(highestIntegerValue(context.fetch({QStringLiteral("list")}), strings ? u"uniqueId" : u"index"), GetParam().highest);
}

// Text counts only when it is made entirely of digits and fits in 64 bits, and it is compared by
// value, so "00000012" beats "9". Text counted as empty falls to 0 here. Integers count as they
// are, so negatives can win when nothing is larger, and an empty fetch yields 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighestIntegerValueTest,
    ::testing::Values(
        HighestCase{"none", {}, 0},
        HighestCase{"identifiers", {QStringLiteral("00000003"), QStringLiteral("00000012"), QStringLiteral("00000009")}, 12},
        HighestCase{"wider number wins", {QStringLiteral("9"), QStringLiteral("00000012")}, 12},
        HighestCase{"anything but digits counts as empty", {QStringLiteral("00000004"), QStringLiteral("99999999x"), QStringLiteral("../../99"), QStringLiteral("-7"), QStringLiteral(" 5"), QString()}, 4},
        HighestCase{"too long for 64 bits", {QStringLiteral("3"), QStringLiteral("99999999999999999999")}, 3},
        HighestCase{"integers", {3, 17, -2}, 17},
        HighestCase{"negative integers", {-3, -9}, -3}),
    [](const ::testing::TestParamInfo<HighestCase>& info) {
        // Same renaming as in the predicate suite.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace platform::objectstore::testing
