#pragma once

#include <QString>
#include <QStringList>

namespace cinebrook {

class AlertPresenter;

// The program's alerts (its open panel, a window, is in DialogOpenPanel.h). Each alert and
// each open panel first posts "windowDialogDidOpened" with the sender as object (the gallery
// and chapter windows close on it). Alerts answer with an AlertAnswer (Alert.h): the first
// title of the comma-separated button list answers firstButtonAnswer, and so on. Main thread
// only.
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
// The desktop offers nothing that shows the file at the path, nor opens the file with its own
// application; an application (a program or a desktop entry) could not be started.
int displayMessageAlertFileManagerIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path);
int displayMessageAlertDefaultAppIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path);
int displayMessageAlertAppCanNotStart(AlertPresenter& alerts, const void* sender, const QString& appPath);

void postDialogOpenedNotification(const void* sender);

}  // namespace dialogExtension_
}  // namespace cinebrook
