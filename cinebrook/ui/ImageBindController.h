#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

namespace cinebrook {

// The small icons beside menu commands, 14 x 14, or none at all when "optShowMenuIcon" is
// off. The menus take them once, when they are made: a change of the setting shows at the
// next start.
class ImageBindController {
public:
    static constexpr int iconSide = 14;

    // The program's picture of that name (shipped or drawn), as a 14 x 14 icon; the null
    // icon when menu icons are off or the name is unknown.
    static QIcon createImage(const QString& name);
    // Every name that a menu command shows.
    static const QStringList& iconNames();

    static QIcon iconVideo() { return createImage(QStringLiteral("icon_video")); }
    static QIcon iconPicture() { return createImage(QStringLiteral("icon_picture")); }
    static QIcon iconPlaylist() { return createImage(QStringLiteral("icon_playlist")); }
    static QIcon iconPlaylistGray() { return createImage(QStringLiteral("icon_playlist_gray")); }
    static QIcon iconFolder() { return createImage(QStringLiteral("icon_folder")); }
    static QIcon iconSearch() { return createImage(QStringLiteral("icon_search")); }
    static QIcon iconEdit() { return createImage(QStringLiteral("icon_edit")); }
    static QIcon iconLabel() { return createImage(QStringLiteral("icon_label")); }
    static QIcon iconItemInfo() { return createImage(QStringLiteral("icon_item_info")); }
    static QIcon iconItemOpen() { return createImage(QStringLiteral("icon_item_open")); }
    static QIcon iconSelectOff() { return createImage(QStringLiteral("icon_select_off")); }
    static QIcon iconDelete() { return createImage(QStringLiteral("icon_delete")); }
    static QIcon iconTrash() { return createImage(QStringLiteral("icon_trash")); }
};

}  // namespace cinebrook
