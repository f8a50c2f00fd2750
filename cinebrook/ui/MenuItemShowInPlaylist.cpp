/*
 * Builds the "Show in Playlist" submenu at construction and on every aboutToShow. It lists a "No
 * Playlist" entry, then the playlists whose related file list holds any selected library item,
 * ordered and grouped by playlistMenuEntries. The outline view is reached through a QPointer set
 * by setOlvPlaylist. Until it is set, or after the view is destroyed, the pointer is null, "No
 * Playlist" is disabled, and choosing a playlist entry does nothing.
 */
#include "MenuItemShowInPlaylist.h"

#include "PlaylistIcon.h"
#include "PlaylistMenuEntries.h"
#include "PlaylistMenuText.h"
#include "PlaylistOutlineView.h"
#include "RecordKeys.h"
#include "TBArrayController.h"

namespace cinebrook {

using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;

MenuItemShowInPlaylist::MenuItemShowInPlaylist(TBArrayController& tbArrayController, QWidget* parent)
    : QMenu(tr("Show in Playlist"), parent), tbArrayController_(tbArrayController) {
    setObjectName(QStringLiteral("ShowPlaylistMenu"));
    connect(this, &QMenu::aboutToShow, this, [this] { rebuild(); });
    rebuild();
}

void MenuItemShowInPlaylist::rebuild() {
    clear();
    QAction* noPlaylist = addAction(tr("No Playlist"));
    noPlaylist->setEnabled(olvPlaylist_ && (olvPlaylist_->isSelectPlaylist() || olvPlaylist_->isSelectFolder()));
    connect(noPlaylist, &QAction::triggered, this, [this] {
        if (olvPlaylist_) olvPlaylist_->showItem(nullptr);
    });
    addSeparator();

    // The selection goes into a QVariantList for the any-in predicate. With nothing selected the
    // menu ends after the separator and shows only "No Playlist".
    QVariantList items;
    for (const ObjectRef& item : tbArrayController_.getSelectedObjects(recordKeys::filelist).value_or(std::vector<ObjectRef>()))
        items.append(QVariant::fromValue(item));
    if (items.isEmpty()) return;
    const std::vector<ObjectRef> playlists = tbArrayController_.getObjectsWithPred(
        recordKeys::playlist, Predicate::any(Predicate::in(recordKeys::rltFilelist, items)));
    for (const PlaylistMenuEntry& entry : playlistMenuEntries(playlists)) {
        const ObjectRef node = entry.node;
        const bool folder = node->boolValue(recordKeys::isFolder);
        QAction* action =
            addAction(playlistIcon_::playlistIcon(folder ? playlistIcon_::iconFolder : playlistIcon_::iconPlaylist),
                      playlistMenuText(node->stringValue(recordKeys::title), entry.indentation));
        action->setProperty("indentation", entry.indentation);
        // Unlike the add menu, folder entries stay enabled here. Each entry checks that its node
        // still exists before asking the view to show it.
        connect(action, &QAction::triggered, this, [this, node] {
            if (olvPlaylist_ && !node->isDeleted()) olvPlaylist_->showItem(node);
        });
        if (entry.endsGroup) addSeparator();
    }
}

}  // namespace cinebrook
