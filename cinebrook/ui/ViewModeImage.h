#pragma once

#include <QIcon>
#include <QString>

namespace cinebrook {

// The images of the view-mode buttons, drawn here rather than shipped: "btn_view_table_on",
// "btn_view_table_off", "btn_view_grid_on", "btn_view_grid_off". A null icon for other names.
QIcon viewModeImage(const QString& imageName);

}  // namespace cinebrook
