#pragma once

#include "OpenPanelOptions.h"

#include <QString>
#include <QStringList>

namespace cinebrook {

class AlertPresenter;

// The program's alerts and open panels. Each alert and each open panel first posts
// "windowDialogDidOpened" with the sender as object (the gallery and chapter windows close
// on it). Alerts answer with the position code of the pressed button: 1000 for the first
// title of the comma-separated button list, 1001 for the second, and so on. Main thread only.
namespace dialogExtension_ {

// kind "alert" shows "icon_alert", "error" "icon_stop", any other kind "icon_info".
int displayMessage(AlertPresenter& alerts, const void* sender, const QString& kind, const QString& messageText,
                   const QString& infoText, const QString& btnList);
// The named bundle image; "" shows "icon_info". An empty infoText shows no second text.
int displayMessageWithIcon(AlertPresenter& alerts, const void* sender, const QString& iconName,
                           const QString& messageText, const QString& infoText, const QString& btnList);

// Kind "alert" with the one button "Cancel".
int displayMessageAlertFileIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path);
int displayMessageAlertAppIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path);
int displayMessageAlertOpenMovie(AlertPresenter& alerts, const void* sender, const QString& text);

// A modal open panel starting in defaultPath ("" for the panel's own choice), with no
// preselected file and no type filter. The chosen absolute paths, none when cancelled.
QStringList selectFilePathWithOpenPanel(const void* sender, const OpenPanelOptions& options,
                                        const QString& defaultPath);

void postDialogOpenedNotification(const void* sender);

}  // namespace dialogExtension_
}  // namespace cinebrook
