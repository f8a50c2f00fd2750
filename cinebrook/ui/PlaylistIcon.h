#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace cinebrook {

// The pictures of playlist nodes, drawn in code and found by name: "icon_folder" and
// "icon_playlist" for rows and menu entries, "icon_alert_folder" for the question before a
// folder is deleted. Other names give nothing.
namespace playlistIcon_ {

QImage drawPlaylistImage(const QString& name, int side);
QIcon playlistIcon(const QString& name);

inline const QString iconFolder = QStringLiteral("icon_folder");
inline const QString iconPlaylist = QStringLiteral("icon_playlist");
inline const QString iconAlertFolder = QStringLiteral("icon_alert_folder");

}  // namespace playlistIcon_
}  // namespace cinebrook
