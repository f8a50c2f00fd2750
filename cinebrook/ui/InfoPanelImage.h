#pragma once

#include <QIcon>
#include <QString>

namespace cinebrook {

// The information panel's pictures, drawn in code and found by name: "icon_file_not_found"
// (a page with a red cross, for an item whose file is missing) and "image_multi_select"
// (stacked frames, for several items). Other names give nothing.
namespace infoPanelImage_ {

inline const QString iconFileNotFound = QStringLiteral("icon_file_not_found");
inline const QString imageMultiSelect = QStringLiteral("image_multi_select");

QIcon infoPanelImage(const QString& name);

}  // namespace infoPanelImage_
}  // namespace cinebrook
