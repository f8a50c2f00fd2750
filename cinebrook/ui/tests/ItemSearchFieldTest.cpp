/*
 * Tests ItemSearchField by sending key events straight to it and triggering its menu actions.
 * Every search the handler receives is recorded as the predicate text and whether a predicate
 * value came with it. Each test starts as a fresh user with a field made in SetUp; makeField can
 * remake the field so that a stored preference is read again. The tests cover searching on every
 * keystroke versus only on Return, the menu's entries and the format strings they produce,
 * positions outside the menu, the ways of clearing the field, and the menu button's picture.
 */
#include "CatalogueTestSupport.h"
#include "ItemSearchField.h"
#include "UserDefaultsExtension.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

#include <vector>

namespace cinebrook::testing {
namespace {

struct Search {
    QString text;
    // Whether a predicate value came with the search. Emptying the field sends empty text with
    // none.
    bool hasPredicate;
};

class ItemSearchFieldTest : public FreshUserTest {
protected:
    void SetUp() override {
        FreshUserTest::SetUp();
        makeField();
    }

    void makeField() {
        field_ = std::make_unique<ItemSearchField>();
        // The handler captures the fixture. The fixture owns the field, so the field never
        // outlives the handler's target.
        field_->setSearchHandler([this](const QString& text, const auto& predicate) {
            searches_.push_back({text, predicate.has_value()});
        });
    }

    void press(int key, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        // The event is sent synchronously, so any search it causes has already been recorded when
        // press returns. No window or focus is needed.
        QCoreApplication::sendEvent(field_.get(), &event);
    }
    void type(const QString& text) {
        // Every character other than a space is sent as Key_A carrying its own text, so the field
        // gets the character from the event's text.
        for (QChar character : text) press(character == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A, character);
    }
    QStringList searchedTexts() const {
        QStringList texts;
        for (const Search& search : searches_) texts.append(search.text);
        return texts;
    }
    QAction* menuEntry(const QString& title) const {
        for (QAction* entry : field_->searchMenu()->actions())
            if (entry->text() == title) return entry;
        // Callers dereference the result without checking, so asking for a title the menu lacks
        // crashes the test.
        return nullptr;
    }
    QStringList checkedEntries() const {
        QStringList checked;
        for (QAction* entry : field_->searchMenu()->actions())
            if (entry->isChecked()) checked.append(entry->text());
        return checked;
    }

    std::unique_ptr<ItemSearchField> field_;
    std::vector<Search> searches_;
};

TEST_F(ItemSearchFieldTest, IncrementalSearchFollowsEveryKeystroke) {
    ASSERT_TRUE(field_->isSearchIncremental());
    type(QStringLiteral("ca"));
    // Each keystroke sends a search for the whole text so far. In the All format that is the same
    // value ORed across title, path and file type.
    EXPECT_EQ(searchedTexts(), (QStringList{
                                   QStringLiteral("((title contains[c] 'c')OR (filePath contains[c] 'c')OR (fileTypeName contains[c] 'c'))"),
                                   QStringLiteral("((title contains[c] 'ca')OR (filePath contains[c] 'ca')OR (fileTypeName contains[c] 'ca'))"),
                               }));
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    // Two typed keys and two backspaces make four searches. The last one, on an empty field, comes
    // with no predicate.
    ASSERT_EQ(searches_.size(), 4u);
    EXPECT_EQ(searches_.back().text, QString());
    EXPECT_FALSE(searches_.back().hasPredicate);
}

TEST_F(ItemSearchFieldTest, WithoutIncrementalOnlyReturnSearches) {
    userDefaultsExtension_::setDefaultBoolValue(false, QStringLiteral("optSearchIncremental"));
    EXPECT_FALSE(field_->isSearchIncremental());
    // Position 1 is Title, the second entry in the menu's order. The words of "cat dog" are split
    // at the space and ANDed.
    field_->changeSearchFormat(1);
    type(QStringLiteral("cat dog"));
    EXPECT_TRUE(searches_.empty());
    press(Qt::Key_Return);
    ASSERT_EQ(searches_.size(), 1u);
    EXPECT_EQ(searches_[0].text, QStringLiteral("(title contains[c] 'cat')AND (title contains[c] 'dog')"));
    EXPECT_TRUE(searches_[0].hasPredicate);
}

TEST_F(ItemSearchFieldTest, TurningIncrementalBackOnTakesEffectAtOnce) {
    userDefaultsExtension_::setDefaultBoolValue(false, QStringLiteral("optSearchIncremental"));
    type(QStringLiteral("x"));
    userDefaultsExtension_::setDefaultBoolValue(true, QStringLiteral("optSearchIncremental"));
    type(QStringLiteral("y"));
    // The "x" typed while the option was off sent nothing. The "y" typed after it is turned on
    // searches the whole text "xy" in a single search.
    EXPECT_EQ(searchedTexts(),
              (QStringList{QStringLiteral("((title contains[c] 'xy')OR (filePath contains[c] 'xy')OR (fileTypeName contains[c] 'xy'))")}));
}

TEST_F(ItemSearchFieldTest, StoredPreferenceIsReadAtSetUp) {
    userDefaultsExtension_::setDefaultBoolValue(false, QStringLiteral("optSearchIncremental"));
    // The preference is changed after SetUp, so the field must be remade for it to be read.
    makeField();
    EXPECT_FALSE(field_->isSearchIncremental());
    type(QStringLiteral("x"));
    EXPECT_TRUE(searches_.empty());
}

TEST_F(ItemSearchFieldTest, ChoosingAnEntryWithTextSearchesAtOnce) {
    field_->setText(QStringLiteral("mov"));
    menuEntry(QStringLiteral("Path"))->trigger();
    EXPECT_EQ(searchedTexts(), (QStringList{QStringLiteral("(filePath contains[c] 'mov')")}));
    EXPECT_EQ(checkedEntries(), (QStringList{QStringLiteral("Path")}));
    EXPECT_EQ(field_->searchFormat(), QStringLiteral("filePath contains[c] '$value'"));
}

// Choosing an entry while the field is empty sends no search. The entry's format is used by the
// next keystroke.
TEST_F(ItemSearchFieldTest, ChoosingAnEntryWithoutTextSearchesNothingUntilTyping) {
    menuEntry(QStringLiteral("Type"))->trigger();
    EXPECT_TRUE(searches_.empty());
    type(QStringLiteral("m"));
    EXPECT_EQ(searchedTexts(), (QStringList{QStringLiteral("(fileTypeName contains[c] 'm')")}));
}

TEST_F(ItemSearchFieldTest, MenuStartsOnAllWithOneMark) {
    QStringList titles;
    for (QAction* entry : field_->searchMenu()->actions()) titles.append(entry->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("All"), QStringLiteral("Title"), QStringLiteral("Path"), QStringLiteral("Type")}));
    EXPECT_EQ(checkedEntries(), (QStringList{QStringLiteral("All")}));
    EXPECT_EQ(field_->searchFormat(), QString());
    menuEntry(QStringLiteral("Title"))->trigger();
    menuEntry(QStringLiteral("All"))->trigger();
    EXPECT_EQ(checkedEntries(), (QStringList{QStringLiteral("All")}));
    EXPECT_EQ(field_->searchFormatAll(),
              QStringLiteral("(title contains[c] '$value')OR (filePath contains[c] '$value')OR (fileTypeName contains[c] '$value')"));
}

TEST_F(ItemSearchFieldTest, PositionOutsideTheMenuChangesNothing) {
    field_->setText(QStringLiteral("x"));
    // Position 2 is Path, and with text present this sends the one search counted. Positions 4 and
    // -1 lie outside the four entries and must change neither the position nor the searches.
    field_->changeSearchFormat(2);
    field_->changeSearchFormat(4);
    field_->changeSearchFormat(-1);
    EXPECT_EQ(field_->searchFormatPosition(), 2);
    EXPECT_EQ(searches_.size(), 1u);
}

TEST_F(ItemSearchFieldTest, ClearingTheTextSendsNoSearch) {
    field_->setText(QStringLiteral("cat"));
    // Clearing through this call sends nothing. This differs from Escape and the clear button,
    // which search for everything.
    field_->clearSearchText();
    EXPECT_TRUE(field_->text().isEmpty());
    EXPECT_TRUE(searches_.empty());
}

// Escape and the field's clear button empty it and show everything, whether or not searching
// follows every keystroke.
struct ClearCase {
    const char* name;
    bool incremental;
    bool byClearButton;  // else Escape
};

void PrintTo(const ClearCase& c, std::ostream* out) { *out << c.name; }

class SearchFieldClearTest : public ItemSearchFieldTest, public ::testing::WithParamInterface<ClearCase> {
protected:
    // The button in the field that shows Qt's clear action.
    QToolButton* clearButton() const {
        // The clear button is found through Qt's own clear action, which it shows as its default
        // action. The result is null when the field has no such action.
        const QAction* clearAction = field_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"));
        for (QToolButton* button : field_->findChildren<QToolButton*>())
            if (clearAction && button->defaultAction() == clearAction) return button;
        return nullptr;
    }
};

TEST_P(SearchFieldClearTest, EmptiesTheFieldAndSearchesForEverything) {
    userDefaultsExtension_::setDefaultBoolValue(GetParam().incremental, QStringLiteral("optSearchIncremental"));
    type(QStringLiteral("cat"));
    // Return makes a search happen in the Return-only cases as well. The list is then emptied, so
    // only the search caused by clearing is counted.
    press(Qt::Key_Return);
    searches_.clear();

    if (GetParam().byClearButton) {
        QToolButton* button = clearButton();
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->defaultAction()->isEnabled()) << "the button is there while the field holds text";
        button->click();
    } else {
        press(Qt::Key_Escape);
    }

    EXPECT_TRUE(field_->text().isEmpty());
    ASSERT_EQ(searches_.size(), 1u);
    EXPECT_EQ(searches_[0].text, QString());
    EXPECT_FALSE(searches_[0].hasPredicate);
}

INSTANTIATE_TEST_SUITE_P(Ways, SearchFieldClearTest,
                         ::testing::Values(ClearCase{"EscapeIncremental", true, false},
                                           ClearCase{"EscapeOnReturnOnly", false, false},
                                           ClearCase{"ClearButtonIncremental", true, true},
                                           ClearCase{"ClearButtonOnReturnOnly", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemSearchFieldTest, EscapeInAnEmptyFieldSearchesNothing) {
    press(Qt::Key_Escape);
    EXPECT_TRUE(searches_.empty());
}

TEST_F(ItemSearchFieldTest, MenuButtonShowsAPicture) {
    QAction* menuButton = field_->findChild<QAction*>(QStringLiteral("searchMenuButton"));
    ASSERT_TRUE(menuButton);
    // The icon is drawn at 22 by 16, and pixels more than half opaque count as ink.
    const QImage picture = menuButton->icon().pixmap(22, 16).toImage();
    ASSERT_FALSE(picture.isNull());
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(inked, 20) << "a blank gap where the magnifier belongs";
}

}  // namespace
}  // namespace cinebrook::testing
