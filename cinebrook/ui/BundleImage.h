#pragma once

#include <QImage>
#include <QString>

namespace cinebrook {

// The program's pictures by name, wherever they come from: the shipped PNGs
// (":/images/<name>.png") first, then the ones drawn in code (item kinds, playlist nodes).
namespace bundleImage_ {

// The null image for a name the program has no picture of.
QImage image(const QString& name);

}  // namespace bundleImage_

}  // namespace cinebrook
