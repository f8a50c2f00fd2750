#pragma once

#include <QMenu>

namespace cinebrook {

class TBArrayController;
class ViewMain;

// The Item menu's "Add to Playlist" submenu: every playlist, grouped under the folders that
// hold them; choosing one links the selected library items to it. Rebuilt each time it is
// about to open.
class MenuItemAddToPlaylist : public QMenu {
    Q_OBJECT

public:
    MenuItemAddToPlaylist(ViewMain& viewTarget, TBArrayController& tbArrayController, QWidget* parent = nullptr);

    void rebuild();

private:
    ViewMain& viewTarget_;
    TBArrayController& tbArrayController_;
};

}  // namespace cinebrook
