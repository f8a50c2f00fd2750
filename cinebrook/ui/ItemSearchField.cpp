/*
 * A search field with a leading menu button that picks which attributes to search. Edits, Return,
 * Escape and a change of entry build an ItemSearchQuery from the text and the chosen attributes
 * and hand its predicate text and predicate to the handler. Whether typing alone searches follows
 * the "optSearchIncremental" preference: read once at construction, then kept current by an
 * observer that the destructor removes. position_ is the chosen menu entry and selects the
 * attributes for every query.
 */
#include "ItemSearchField.h"

#include "Defaults.h"
#include "ItemSearchQuery.h"
#include "SearchMenuEntry.h"
#include "SearchMenuIcon.h"
#include "UserDefaultsExtension.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QThread>

#include <utility>

namespace cinebrook {

namespace {

// Used both to read the preference and to observe it, so the two name the same key.
const char* const incrementalKey = "optSearchIncremental";

}  // namespace

ItemSearchField::ItemSearchField(QWidget* parent) : QLineEdit(parent) {
    createSearchTextMenu();
    // Read once before the observer is added, so the flag is right before any change arrives.
    setSearchIncremental();
    followIncrementalPreference();
    connect(this, &QLineEdit::textEdited, this, [this] { textWasEdited(); });
    connect(this, &QLineEdit::returnPressed, this, [this] { searchWithField(); });
    setClearButtonEnabled(true);
}

void ItemSearchField::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified Escape on a non-empty field is taken; otherwise the key goes on to
    // QLineEdit. clear() does not emit textEdited, hence the direct search, which shows everything
    // again.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !text().isEmpty()) {
        clear();
        searchWithField();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Removing the observer keeps its callback, which holds this, from running after the field is
// gone.
ItemSearchField::~ItemSearchField() { userDefaultsExtension_::preferences().removeObserver(preferenceObserver_); }

void ItemSearchField::setSearchHandler(SearchHandler handler) { handler_ = std::move(handler); }

void ItemSearchField::createSearchTextMenu() {
    menu_ = new QMenu(QStringLiteral("searchTextMenu_"), this);
    menuGroup_ = new QActionGroup(menu_);
    // Exclusive, so one entry is checked at a time; the first is checked at the start.
    menuGroup_->setExclusive(true);
    const std::vector<SearchMenuEntry>& entries = searchMenuEntries();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const int position = static_cast<int>(index);
        QAction* entry = menu_->addAction(entries[index].title);
        entry->setCheckable(true);
        entry->setChecked(position == 0);
        // The entry's position is kept as its data so changeSearchFormat can find it again.
        entry->setData(position);
        menuGroup_->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, position] { changeSearchFormat(position); });
    }
    // The button sits inside the field at its leading edge.
    QAction* menuButton = addAction(searchMenuIcon(), QLineEdit::LeadingPosition);
    menuButton->setObjectName(QStringLiteral("searchMenuButton"));
    menuButton->setToolTip(tr("Search in"));
    connect(menuButton, &QAction::triggered, this, [this] { showSearchMenu(); });
}

// The menu opens below the field's bottom-left corner.
void ItemSearchField::showSearchMenu() { menu_->popup(mapToGlobal(rect().bottomLeft())); }

// Another thread may change the preference; the field only changes on its own thread.
void ItemSearchField::followIncrementalPreference() {
    preferenceObserver_ = userDefaultsExtension_::preferences().addObserver(
        incrementalKey, [this](const std::string&, const platform::plist::Value&) {
            // The queued call has the field as its context, so it is dropped if the field is
            // destroyed before it runs.
            if (QThread::currentThread() == thread()) setSearchIncremental();
            else QMetaObject::invokeMethod(this, [this] { setSearchIncremental(); }, Qt::QueuedConnection);
        });
}

void ItemSearchField::setSearchIncremental() {
    incremental_ = userDefaultsExtension_::defaultBoolValue(QString::fromLatin1(incrementalKey));
}

// An emptied field (the clear button, or the text deleted) shows everything again, even
// when searching waits for Return.
void ItemSearchField::textWasEdited() {
    if (incremental_ || text().isEmpty()) searchWithField();
}

void ItemSearchField::changeSearchFormat(int position) {
    // A position outside the menu's entries changes nothing.
    if (position < 0 || static_cast<std::size_t>(position) >= searchMenuEntries().size()) return;
    position_ = position;
    // Checks are set here as well, so the menu matches when the format is changed other than
    // through the menu.
    for (QAction* entry : menuGroup_->actions()) entry->setChecked(entry->data().toInt() == position);
    // An empty field has nothing to search again.
    if (!text().isEmpty()) searchWithField();
}

QString ItemSearchField::searchFormat() const {
    // An entry without an attribute has no format of its own; searchFormatAll always uses the
    // first entry's attributes.
    if (searchMenuEntries()[static_cast<std::size_t>(position_)].attribute.isEmpty()) return {};
    return ItemSearchQuery::clauseText(searchedAttributes(position_), QStringLiteral("$value"));
}

QString ItemSearchField::searchFormatAll() const {
    return ItemSearchQuery::clauseText(searchedAttributes(0), QStringLiteral("$value"));
}

void ItemSearchField::searchWithField() {
    const ItemSearchQuery query(text(), searchedAttributes(position_));
    // Without a handler the query is built and nothing happens.
    if (handler_) handler_(query.predicateText(), query.predicate());
}

// clear() does not emit textEdited, so clearing here runs no search.
void ItemSearchField::clearSearchText() { clear(); }

}  // namespace cinebrook
