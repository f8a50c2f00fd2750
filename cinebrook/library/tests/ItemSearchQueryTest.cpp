/*
 * Tests ItemSearchQuery, which turns the search field text and a search menu entry's attributes
 * into predicate text for the object store. The first group compares the predicate text itself:
 * words split on blanks, one clause per word joined by AND, and for All a parenthesised OR group
 * per word over title, filePath and fileTypeName. The second group, SearchLiteralTest, fills a
 * fresh library with titles and paths holding quotes, backslashes, percent signs and words such as
 * AND, OR and NOT. It fetches with the query's predicate through the context and checks that only
 * literal matches come back.
 */
#include "CatalogueTestSupport.h"
#include "Cinebrook_AppDelegate.h"
#include "ItemSearchQuery.h"
#include "ObjectContext.h"
#include "ScriptedAlertPresenter.h"
#include "SearchMenuEntry.h"

#include <ostream>

namespace cinebrook::testing {
namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;

// The values follow the order of searchMenuEntries(), "All", "Title", "Path", "Type", checked
// below, and are passed to searchedAttributes as that entry.
enum Entry { All = 0, Title = 1, Path = 2, Type = 3 };

struct TextCase {
    const char* name;
    const char* fieldText;
    Entry entry;
    const char* predicateText;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class PredicateTextTest : public ::testing::TestWithParam<TextCase> {};

// predicate() must exist exactly when the predicate text is non-empty, so blank input yields no
// filter at all.
TEST_P(PredicateTextTest, ReadsAsTheCanonicalText) {
    const ItemSearchQuery query(QString::fromUtf8(GetParam().fieldText), searchedAttributes(GetParam().entry));
    EXPECT_EQ(query.predicateText().toStdString(), GetParam().predicateText);
    EXPECT_EQ(query.predicate().has_value(), !query.predicateText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PredicateTextTest,
    ::testing::Values(
        TextCase{"two_words_title", "cat dog", Title,
                 "(title contains[c] 'cat')AND (title contains[c] 'dog')"},
        TextCase{"one_word_all", "cat", All,
                 "((title contains[c] 'cat')OR (filePath contains[c] 'cat')OR (fileTypeName contains[c] 'cat'))"},
        TextCase{"apostrophe_path", "it's", Path, "(filePath contains[c] 'it\\'s')"},
        TextCase{"type", "MooV", Type, "(fileTypeName contains[c] 'MooV')"},
        TextCase{"blanks_only", "   ", Title, ""},
        TextCase{"empty", "", All, ""},
        TextCase{"double_blank_gives_two_clauses", "cat  dog", Title,
                 "(title contains[c] 'cat')AND (title contains[c] 'dog')"},
        TextCase{"leading_and_trailing_blanks", " cat ", Title, "(title contains[c] 'cat')"},
        TextCase{"backslash_doubled", "a\\b", Title, "(title contains[c] 'a\\\\b')"},
        TextCase{"backslash_before_apostrophe", "\\'", Title, "(title contains[c] '\\\\\\'')"},
        TextCase{"line_feed_dropped", "ca\nt", Title, "(title contains[c] 'cat')"},
        TextCase{"tab_is_no_separator", "cat\tdog", Title, "(title contains[c] 'cat\tdog')"}));

// clauseText fills one entry's template with the value as given. For All the three clauses are
// joined by OR without the outer parentheses that predicateText puts around each word's group.
TEST(SearchMenuTest, TemplatesOfTheMenuEntries) {
    const QString value = QStringLiteral("$value");
    EXPECT_EQ(ItemSearchQuery::clauseText(searchedAttributes(Title), value), QStringLiteral("title contains[c] '$value'"));
    EXPECT_EQ(ItemSearchQuery::clauseText(searchedAttributes(Path), value), QStringLiteral("filePath contains[c] '$value'"));
    EXPECT_EQ(ItemSearchQuery::clauseText(searchedAttributes(Type), value),
              QStringLiteral("fileTypeName contains[c] '$value'"));
    EXPECT_EQ(ItemSearchQuery::clauseText(searchedAttributes(All), value),
              QStringLiteral("(title contains[c] '$value')OR (filePath contains[c] '$value')OR (fileTypeName contains[c] '$value')"));
    QStringList titles;
    for (const SearchMenuEntry& entry : searchMenuEntries()) titles.append(entry.title);
    EXPECT_EQ(titles, (QStringList{"All", "Title", "Path", "Type"}));
}

// A small library whose titles and paths hold the characters and words of the predicate
// language, searched through the store's own fetch.
class SearchLiteralTest : public FreshUserTest {
protected:
    // processPendingChanges runs after the inserts and before any fetch. These six records are the
    // whole library, which the blank-query test counts.
    void SetUp() override {
        FreshUserTest::SetUp();
        context_ = delegate_.managedObjectContext();
        item("Cat's Cradle", "/movies/cradle.mov", "MooV");
        item("Dog Day", "/movies/dog.mp4", "");
        item("back\\slash AND (stuff)", "/movies/a\\b.mkv", "");
        item("100% %@ OR NOT", "/movies/percent.avi", "");
        item("say \"hi\" $value", "/movies/quote's.mov", "MooV");
        item(QString::fromUtf8("\xc3\x9c" "ber Alles"), "/movies/uber.m4v", "M4V ");
        context_->processPendingChanges();
    }

    // Each record gets a title, a path and a type name; several rows store an empty type name.
    void item(const QString& title, const QString& path, const QString& typeName) {
        ObjectRef record = context_->insertObject(u"filelist");
        record->setValue(u"title", title);
        record->setValue(u"filePath", path);
        record->setValue(u"fileTypeName", typeName);
    }

    // Fetches "filelist" records with the query's predicate, which may be absent (no filter), and
    // returns their titles in fetch order. Any error text from the fetch fails the test.
    QStringList titlesFound(const QString& fieldText, Entry entry) {
        const ItemSearchQuery query(fieldText, searchedAttributes(entry));
        QString error;
        QStringList titles;
        for (const ObjectRef& found : context_->fetch({QStringLiteral("filelist"), query.predicate()}, &error))
            titles.append(found->stringValue(u"title"));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return titles;
    }

    ScriptedAlertPresenter alerts_;
    Cinebrook_AppDelegate delegate_{alerts_};
    // Taken from the delegate in SetUp; null until then.
    ObjectContext* context_ = nullptr;
};

struct LiteralCase {
    const char* name;
    const char* fieldText;
    Entry entry;
    QStringList titles;
};

void PrintTo(const LiteralCase& c, std::ostream* out) { *out << c.name; }

class SearchLiteralCaseTest : public SearchLiteralTest, public ::testing::WithParamInterface<LiteralCase> {};

// Titles are compared as lists, so the order of the fetch results counts as well.
TEST_P(SearchLiteralCaseTest, FindsOnlyTheLiteralMatches) {
    EXPECT_EQ(titlesFound(QString::fromUtf8(GetParam().fieldText), GetParam().entry), GetParam().titles);
}

// The titles exactly as stored in SetUp, used to name expected results.
const QString cradle = QStringLiteral("Cat's Cradle");
const QString dogDay = QStringLiteral("Dog Day");
const QString backslash = QStringLiteral("back\\slash AND (stuff)");
const QString percent = QStringLiteral("100% %@ OR NOT");
const QString quoted = QStringLiteral("say \"hi\" $value");
const QString uber = QString::fromUtf8("\xc3\x9c" "ber Alles");

// Syntax typed into the field stays plain text. "dog OR cat" needs dog, OR and cat all to be
// found, which no item has; NOT does not negate, and the quote-closing rows find nothing. Case is
// ignored, including for Ü, and All also searches paths and type names (moov matches both MooV
// items).
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchLiteralCaseTest,
    ::testing::Values(
        LiteralCase{"case_ignored", "DOG", Title, {dogDay}},
        LiteralCase{"case_ignored_beyond_ascii", "\xc3\xbc" "BER", Title, {uber}},
        LiteralCase{"every_word_must_match", "cat cradle", Title, {cradle}},
        LiteralCase{"all_searches_path", "percent", All, {percent}},
        LiteralCase{"all_searches_type", "moov", All, {cradle, quoted}},
        LiteralCase{"title_ignores_path", "percent", Title, {}},
        LiteralCase{"path_ignores_title", "dog day", Path, {}},
        LiteralCase{"type_only", "m4v", Type, {uber}},
        LiteralCase{"apostrophe", "'", Title, {cradle}},
        LiteralCase{"apostrophe_in_path", "'", Path, {quoted}},
        LiteralCase{"apostrophe_word", "cat's", All, {cradle}},
        LiteralCase{"backslash", "\\", Title, {backslash}},
        LiteralCase{"backslash_in_path", "a\\b", Path, {backslash}},
        LiteralCase{"double_quotes", "\"hi\"", Title, {quoted}},
        LiteralCase{"and_is_a_word", "AND", Title, {backslash}},
        LiteralCase{"or_is_a_word", "dog OR cat", All, {}},
        LiteralCase{"not_is_a_word", "NOT", Title, {percent}},
        LiteralCase{"not_does_not_negate", "NOT dog", Title, {}},
        LiteralCase{"contains_and_any_are_words", "CONTAINS ANY", All, {}},
        LiteralCase{"format_directive", "%@", Title, {percent}},
        LiteralCase{"percent", "100%", Title, {percent}},
        LiteralCase{"placeholder_is_a_word", "$value", All, {quoted}},
        LiteralCase{"parentheses", "(stuff)", Title, {backslash}},
        LiteralCase{"closing_the_literal", "') OR ('", All, {}},
        LiteralCase{"escaped_closing_the_literal", "\\') OR title contains[c] ('", All, {}},
        LiteralCase{"brackets", "contains[c]", All, {}}));

// Blanks and a line feed leave no words, so the query is empty with no predicate, and a fetch
// without one returns all six items.
TEST_F(SearchLiteralTest, BlankTextGivesNoPredicate) {
    const ItemSearchQuery query(QStringLiteral("  \n "), searchedAttributes(All));
    EXPECT_TRUE(query.isEmpty());
    EXPECT_FALSE(query.predicate().has_value());
    EXPECT_EQ(titlesFound(QStringLiteral("  "), All).size(), 6);
}

}  // namespace
}  // namespace cinebrook::testing
