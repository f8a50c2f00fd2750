#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace cinebrook {

// The small pictures that tell a picture, a video and a sound item apart: "icon_picture",
// "icon_video" and "icon_sound". Drawn in code, so they need no files; any other name gives
// the null icon. Main thread only (the pictures are kept once drawn).
namespace itemKindIcon_ {

// The picture on a transparent square of the given side.
QImage drawItemKindImage(const QString& name, int side);
QIcon itemKindIcon(const QString& name);

}  // namespace itemKindIcon_
}  // namespace cinebrook
