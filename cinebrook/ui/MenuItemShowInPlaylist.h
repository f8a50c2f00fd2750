#pragma once

#include <QMenu>
#include <QPointer>

namespace cinebrook {

class PlaylistOutlineView;
class TBArrayController;

// The Item menu's "Show in Playlist" submenu: "No Playlist", then the playlists that hold a
// selected library item, grouped under their folders; choosing one selects it in the
// playlist tree and shows its items. Rebuilt each time it is about to open.
class MenuItemShowInPlaylist : public QMenu {
    Q_OBJECT

public:
    explicit MenuItemShowInPlaylist(TBArrayController& tbArrayController, QWidget* parent = nullptr);

    void setOlvPlaylist(PlaylistOutlineView* olvPlaylist) { olvPlaylist_ = olvPlaylist; }
    void rebuild();

private:
    TBArrayController& tbArrayController_;
    QPointer<PlaylistOutlineView> olvPlaylist_;
};

}  // namespace cinebrook
