#pragma once

#include "Predicate.h"

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;

namespace cinebrook {

// The main window's search field. The typed words become a predicate over library items
// (ItemSearchQuery), handed with its text to the search handler; the field's menu chooses
// the attribute searched (All, Title, Path, Type). The preference "optSearchIncremental"
// chooses between searching on every keystroke and on Return only, and is followed while
// the field lives. Escape and the clear button in the field empty it and show everything.
class ItemSearchField : public QLineEdit {
public:
    // Receives the predicate text (empty for none) and the predicate (none for an empty or
    // blank text).
    using SearchHandler =
        std::function<void(const QString& predicateText, const std::optional<platform::objectstore::Predicate>& predicate)>;

    explicit ItemSearchField(QWidget* parent = nullptr);
    ~ItemSearchField() override;
    ItemSearchField(const ItemSearchField&) = delete;
    ItemSearchField& operator=(const ItemSearchField&) = delete;

    void setSearchHandler(SearchHandler handler);

    // Builds the predicate from the current text and hands it over.
    void searchWithField();
    // Chooses a menu entry by position, as the user does through the menu: marks it and,
    // when the field holds text, searches at once.
    void changeSearchFormat(int position);
    int searchFormatPosition() const { return position_; }
    // The chosen entry's clause template ("title contains[c] '$value'"); empty for All.
    QString searchFormat() const;
    // The template All uses for each word.
    QString searchFormatAll() const;

    // Reads "optSearchIncremental" again; also runs whenever that preference changes.
    void setSearchIncremental();
    bool isSearchIncremental() const { return incremental_; }

    // Empties the text without searching.
    void clearSearchText();

    QMenu* searchMenu() const { return menu_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createSearchTextMenu();
    void showSearchMenu();
    void followIncrementalPreference();
    void textWasEdited();

    SearchHandler handler_;
    QMenu* menu_ = nullptr;
    QActionGroup* menuGroup_ = nullptr;
    int position_ = 0;
    bool incremental_ = true;
    std::uint64_t preferenceObserver_ = 0;
};

}  // namespace cinebrook
