/*
 * Makes the menus' icons from the program's named pictures, scaled down to iconSide, or null icons
 * when the menu-icon setting is off. The setting and picture are looked up afresh at every call.
 */
#include "ImageBindController.h"

#include "BundleImage.h"
#include "UserDefaultsExtension.h"

#include <QPixmap>

namespace cinebrook {

QIcon ImageBindController::createImage(const QString& name) {
    if (!userDefaultsExtension_::defaultBoolValue(QStringLiteral("optShowMenuIcon"))) return {};
    const QImage picture = bundleImage_::image(name);
    if (picture.isNull()) return {};
    // KeepAspectRatio fits the picture inside 14 x 14: a 28 x 14 picture becomes 14 x 7.
    return QIcon(QPixmap::fromImage(picture.scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

const QStringList& ImageBindController::iconNames() {
    // Built once, at the first call, and then shared by every caller.
    static const QStringList names{
        QStringLiteral("icon_video"),       QStringLiteral("icon_picture"),   QStringLiteral("icon_playlist"),
        QStringLiteral("icon_playlist_gray"), QStringLiteral("icon_folder"),  QStringLiteral("icon_search"),
        QStringLiteral("icon_edit"),        QStringLiteral("icon_label"),     QStringLiteral("icon_item_info"),
        QStringLiteral("icon_item_open"),   QStringLiteral("icon_select_off"), QStringLiteral("icon_delete"),
        QStringLiteral("icon_trash")};
    return names;
}

}  // namespace cinebrook
