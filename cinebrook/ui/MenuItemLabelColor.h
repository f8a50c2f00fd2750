#pragma once

#include <QMenu>

#include <set>

namespace cinebrook {

class TBArrayController;

// The label colour submenu of the Item menu (tag 0: acts on the selected library items) and
// of the playlist menu (tag 1: the first selected playlist node). Its entries are "None" and
// the seven colours, each with a swatch of its colour and its number as data. Before it opens,
// every colour above 0 that one of the targets carries gets a check mark; choosing an entry
// writes that number to the targets' "labelColorNo". The lists repaint from the store's change.
class MenuItemLabelColor : public QMenu {
    Q_OBJECT

public:
    static constexpr int selectedItemsTag = 0;
    static constexpr int selectedPlaylistTag = 1;

    MenuItemLabelColor(int tag, TBArrayController& tbArrayController, QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void updateSubMenu();
    void changeLabelColor(int labelColorNo);

private:
    void createSubMenu();
    std::set<int> targetLabelNumbers() const;

    int tag_;
    TBArrayController& tbArrayController_;
};

}  // namespace cinebrook
