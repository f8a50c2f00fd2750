#pragma once

#include <QIcon>
#include <QString>

namespace cinebrook {

// The images of the player window's buttons, drawn here rather than shipped: "btn_ctrl_play",
// "btn_ctrl_stop", "btn_ctrl_prev", "btn_ctrl_next", "btn_ctrl_controller",
// "btn_window_full_on" and "btn_window_full_off". A null icon for other names.
QIcon playerButtonImage(const QString& imageName);

}  // namespace cinebrook
