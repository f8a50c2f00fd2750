#pragma once

#include <QIcon>
#include <QString>

namespace cinebrook {

// The images of the player's buttons, drawn here rather than shipped. The player window's bar:
// "btn_ctrl_play", "btn_ctrl_stop", "btn_ctrl_prev", "btn_ctrl_next", "btn_ctrl_controller",
// "btn_window_full_on" and "btn_window_full_off". The floating controller panel, light on its
// dark background: "hud_btn_play", "hud_btn_stop", "hud_btn_full_on", "hud_btn_full_off",
// "hud_btn_prev", "hud_btn_next", "hud_btn_seek_start", "hud_btn_seek_prev",
// "hud_btn_seek_next", "hud_btn_seek_end", "hud_btn_close", and the repeat modes
// "btn_repeat_off" (dimmed), "btn_repeat_all" and "btn_repeat_one". A null icon for other names.
QIcon playerButtonImage(const QString& imageName);

}  // namespace cinebrook
