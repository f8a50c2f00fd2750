/*
 * Builds the "Add to Playlist" submenu from the store. It asks the controller for the playlist
 * records that are not folders, lets playlistMenuEntries order them into groups with indentation,
 * and adds one action per entry. The menu is built at construction and again on every aboutToShow,
 * so it shows playlists added or renamed since.
 */
#include "MenuItemAddToPlaylist.h"

#include "PlaylistIcon.h"
#include "PlaylistMenuEntries.h"
#include "PlaylistMenuText.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "ViewMain.h"

namespace cinebrook {

using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;

MenuItemAddToPlaylist::MenuItemAddToPlaylist(ViewMain& viewTarget, TBArrayController& tbArrayController, QWidget* parent)
    : QMenu(tr("Add to Playlist"), parent), viewTarget_(viewTarget), tbArrayController_(tbArrayController) {
    setObjectName(QStringLiteral("AddPlaylistMenu"));
    connect(this, &QMenu::aboutToShow, this, [this] { rebuild(); });
    rebuild();
}

void MenuItemAddToPlaylist::rebuild() {
    // clear() drops the previous actions and their connections, so repeated rebuilds don't pile up
    // entries.
    clear();
    const std::vector<ObjectRef> playlists =
        tbArrayController_.getObjectsWithPred(recordKeys::playlist, Predicate::equal(recordKeys::isFolder, false));
    for (const PlaylistMenuEntry& entry : playlistMenuEntries(playlists)) {
        const ObjectRef node = entry.node;
        const bool folder = node->boolValue(recordKeys::isFolder);
        QAction* action =
            addAction(playlistIcon_::playlistIcon(folder ? playlistIcon_::iconFolder : playlistIcon_::iconPlaylist),
                      playlistMenuText(node->stringValue(recordKeys::title), entry.indentation));
        action->setProperty("indentation", entry.indentation);
        if (folder) {
            // A heading: its playlists follow, indented.
            action->setEnabled(false);
        } else {
            // The node is captured by value and may be deleted before the entry is chosen. It is
            // checked first, so the view is asked to add the selection only to a live playlist.
            connect(action, &QAction::triggered, this, [this, node] {
                if (!node->isDeleted()) viewTarget_.addItemToPlaylist(node);
            });
        }
        if (entry.endsGroup) addSeparator();
    }
}

}  // namespace cinebrook
