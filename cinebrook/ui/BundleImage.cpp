#include "BundleImage.h"

#include "ItemKindIcon.h"
#include "PlaylistIcon.h"

namespace cinebrook::bundleImage_ {

namespace {

// Drawn pictures are made at this side and scaled down where they are shown.
constexpr int drawnSide = 64;

}  // namespace

QImage image(const QString& name) {
    if (name.isEmpty()) return {};
    if (const QImage shipped(QStringLiteral(":/images/%1.png").arg(name)); !shipped.isNull()) return shipped;
    if (const QImage kind = itemKindIcon_::drawItemKindImage(name, drawnSide); !kind.isNull()) return kind;
    return playlistIcon_::drawPlaylistImage(name, drawnSide);
}

}  // namespace cinebrook::bundleImage_
