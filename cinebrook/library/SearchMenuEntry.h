#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace cinebrook {

// One entry of the search field's menu: which attribute of a library item the typed words
// are looked for in. The entry without attribute ("All") looks in every searched attribute.
struct SearchMenuEntry {
    QString title;
    QString attribute;  // empty for "All"
};

// The menu in order: "All", "Title", "Path", "Type"; position 0 is All.
const std::vector<SearchMenuEntry>& searchMenuEntries();

// The entries' positions in that menu, for callers that choose one by name.
enum SearchMenuPosition : int { searchMenuAll = 0, searchMenuTitle = 1, searchMenuPath = 2, searchMenuType = 3 };

// The attributes a word is looked for in when the entry at `position` is chosen: its own,
// or all of them in menu order for All (and for a position outside the menu).
QStringList searchedAttributes(int position);

}  // namespace cinebrook
