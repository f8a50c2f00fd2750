/*
 * Tests ItemIdentifierCounter, which hands out eight-digit identifiers for library items
 * ("filelist" records) and playlist nodes ("playlist" records), together with the helpers that
 * format and vet identifiers. Each test starts as a fresh user with an app delegate whose object
 * context holds the records, and records_ is bound to that delegate so a counter can read what is
 * stored. The parameterised cases show how the start is chosen: the next number follows the larger
 * of the stored counter preference and the highest all-digit stored identifier. The counter
 * preference is expected to change only when store() is called.
 */
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "ItemIdentifier.h"
#include "ItemIdentifierCounter.h"
#include "ScriptedAlertPresenter.h"
#include "TBArrayController.h"
#include "UserDefaultsExtension.h"

#include <optional>

namespace cinebrook::testing {
namespace {

namespace prefs = userDefaultsExtension_;

// One row of the counter table: the counter preference to set first, the identifiers to store, how
// many identifiers to issue and the last one expected.
struct CounterCase {
    const char* name;
    std::optional<int> storedCounter;  // none: the key is absent
    QStringList storedIdentifiers;
    int issued;
    QString last;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

class CounterTest : public FreshUserTest {
protected:
    // The controller is bound to the delegate after the base SetUp, so it sees the fresh user's
    // object context.
    void SetUp() override {
        FreshUserTest::SetUp();
        records_.setAppDelegate(&delegate_);
    }
    // Inserts one record per identifier into the delegate's object context, setting only its
    // uniqueId.
    void store(const QString& entity, const QStringList& identifiers) {
        for (const QString& identifier : identifiers) delegate_.managedObjectContext()->insertObject(entity)->setValue(u"uniqueId", identifier);
    }

    ScriptedAlertPresenter alerts_;
    // delegate_ takes the presenter in its initialiser, so it must be declared after alerts_;
    // records_ follows both.
    Cinebrook_AppDelegate delegate_{alerts_};
    TBArrayController records_;
};

class LibraryCounterTest : public CounterTest, public ::testing::WithParamInterface<CounterCase> {};

// Issuing n times returns the n-th number after the start. In "FiveAfterTwelve" the highest stored
// identifier is 12, so five issues give 13 to 17 and the last is "00000017".
TEST_P(LibraryCounterTest, IssuesTheNumberAfterTheCounterOrAfterTheHighestStored) {
    if (GetParam().storedCounter) prefs::setDefaultIntValue(*GetParam().storedCounter, QStringLiteral("optUniqueNoForFlist"));
    store(QStringLiteral("filelist"), GetParam().storedIdentifiers);
    ItemIdentifierCounter counter = ItemIdentifierCounter::forLibraryItems(records_);
    QString last;
    for (int i = 0; i < GetParam().issued; ++i) last = counter.issue();
    EXPECT_EQ(last, GetParam().last);
}

// The highest of the three is 12, which is not the last in the list, so the counter must look at
// every identifier.
const QStringList threeItems{QStringLiteral("00000003"), QStringLiteral("00000012"), QStringLiteral("00000007")};

// In OnlyDigitIdentifiersCount only "00000005" is all digits, so 6 comes next; a zero or negative
// counter behaves like an absent one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryCounterTest,
    ::testing::Values(
        CounterCase{"AbsentCounterFollowsHighestStored", std::nullopt, threeItems, 1, QStringLiteral("00000013")},
        CounterCase{"FiveAfterTwelve", std::nullopt, threeItems, 5, QStringLiteral("00000017")},
        CounterCase{"CounterAboveStoredWins", 20, threeItems, 1, QStringLiteral("00000021")},
        CounterCase{"CounterBelowStoredGivesWayToTheStore", 5, threeItems, 1, QStringLiteral("00000013")},
        CounterCase{"ZeroRestarts", 0, threeItems, 1, QStringLiteral("00000013")},
        CounterCase{"NegativeRestarts", -4, threeItems, 1, QStringLiteral("00000013")},
        CounterCase{"FreshCatalogue", std::nullopt, {}, 1, QStringLiteral("00000001")},
        CounterCase{"OnlyDigitIdentifiersCount", std::nullopt, {QStringLiteral("../00000099"), QStringLiteral("00000005"), QStringLiteral("0000009x")}, 1, QStringLiteral("00000006")}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

// Five identifiers are issued (13 to 17) and all but 15 are stored, giving 3 + 4 = 7 records. The
// preference reads 0 until store() writes 17, the last number issued rather than a count of
// records, so a new counter continues at 18.
TEST_F(CounterTest, CounterIsWrittenOnlyWhenStored) {
    store(QStringLiteral("filelist"), threeItems);
    ItemIdentifierCounter counter = ItemIdentifierCounter::forLibraryItems(records_);
    for (int file = 0; file < 5; ++file) {
        const QString identifier = counter.issue();
        if (file != 2) store(QStringLiteral("filelist"), {identifier});  // one movie could not be opened
    }
    EXPECT_EQ(prefs::defaultIntValue(QStringLiteral("optUniqueNoForFlist")), 0);
    counter.store();
    EXPECT_EQ(prefs::defaultIntValue(QStringLiteral("optUniqueNoForFlist")), 17);
    EXPECT_EQ(records_.getAllObjects(QStringLiteral("filelist")).size(), 7u);
    EXPECT_EQ(ItemIdentifierCounter::forLibraryItems(records_).issue(), QStringLiteral("00000018"));
}

// The playlist counter reads only "playlist" records and its own key, optUniqueNoForPlist. With
// nodes 1 and 3 it issues 4 despite the library counter at 40, and storing it leaves the library
// counter to issue 41.
TEST_F(CounterTest, PlaylistNodesCountOnTheirOwn) {
    prefs::setDefaultIntValue(40, QStringLiteral("optUniqueNoForFlist"));
    store(QStringLiteral("filelist"), threeItems);
    store(QStringLiteral("playlist"), {QStringLiteral("00000001"), QStringLiteral("00000003")});
    ItemIdentifierCounter nodes = ItemIdentifierCounter::forPlaylistNodes(records_);
    EXPECT_EQ(nodes.issue(), QStringLiteral("00000004"));
    nodes.store();
    EXPECT_EQ(prefs::defaultIntValue(QStringLiteral("optUniqueNoForPlist")), 4);
    EXPECT_EQ(ItemIdentifierCounter::forLibraryItems(records_).issue(), QStringLiteral("00000041"));
}

// formatItemIdentifier pads to eight digits without truncating. itemIdentifierForFileName passes
// an eight-digit text through but returns an empty string for the texts listed: empty, path
// pieces, an inner slash, a trailing blank, a sign or non-ASCII digits.
TEST(ItemIdentifierTest, FormatsEightDigitsAndPassesOnlyDigitsToFileNames) {
    EXPECT_EQ(formatItemIdentifier(1), QStringLiteral("00000001"));
    EXPECT_EQ(formatItemIdentifier(42), QStringLiteral("00000042"));
    EXPECT_EQ(formatItemIdentifier(123456789), QStringLiteral("123456789"));
    EXPECT_EQ(itemIdentifierForFileName(u"00000042"), QStringLiteral("00000042"));
    for (const char16_t* unsafe : {u"", u"..", u"../00000001", u"0000/001", u"00000001 ", u"-1", u"\u0661\u0662"})
        EXPECT_EQ(itemIdentifierForFileName(unsafe), QString()) << QString::fromUtf16(unsafe).toStdString();
}

}  // namespace
}  // namespace cinebrook::testing
