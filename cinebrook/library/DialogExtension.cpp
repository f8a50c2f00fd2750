/*
 * Builds and runs the program's modal alerts: every path ends in displayMessageWithIcon, which
 * first announces the dialog and then hands an Alert to the AlertPresenter, returning its answer.
 * The kind-based and canned variants only choose the icon, the texts and the button list; the
 * canned ones all share the single "Cancel" button.
 */
#include "DialogExtension.h"

#include "Alert.h"
#include "AlertPresenter.h"
#include "NotificationCenter.h"

namespace cinebrook::dialogExtension_ {

namespace {

QString iconForKind(const QString& kind) {
    // Any kind other than these two, an empty one included, falls through to the info icon.
    if (kind == u"alert") return QStringLiteral("icon_alert");
    if (kind == u"error") return QStringLiteral("icon_stop");
    return QStringLiteral("icon_info");
}

int cancelOnlyAlert(AlertPresenter& alerts, const void* sender, const QString& messageText, const QString& infoText) {
    // The canned failures all use kind "alert" with the single button "Cancel".
    return displayMessage(alerts, sender, QStringLiteral("alert"), messageText, infoText, QStringLiteral("Cancel"));
}

QString checkFileText(const QString& path) { return QStringLiteral("Check file \"%1\"").arg(path); }
QString canNotShowText(const QString& path) { return QStringLiteral("Can not show \"%1\"").arg(path); }
QString canNotOpenText(const QString& path) { return QStringLiteral("Can not open \"%1\"").arg(path); }

}  // namespace

int displayMessage(AlertPresenter& alerts, const void* sender, const QString& kind, const QString& messageText,
                   const QString& infoText, const QString& btnList) {
    return displayMessageWithIcon(alerts, sender, iconForKind(kind), messageText, infoText, btnList);
}

int displayMessageWithIcon(AlertPresenter& alerts, const void* sender, const QString& iconName,
                           const QString& messageText, const QString& infoText, const QString& btnList) {
    // Posted before runModal, so the windows that close on the notification do so before the alert
    // is shown.
    postDialogOpenedNotification(sender);
    // The comma list becomes the button titles in order, "OK,Cancel" giving two buttons; blanks
    // around the commas stay part of the titles.
    const Alert alert{messageText, infoText, btnList.split(QLatin1Char(',')),
                      iconName.isEmpty() ? QStringLiteral("icon_info") : iconName};
    return alerts.runModal(alert);
}

int displayMessageAlertFileIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path) {
    return cancelOnlyAlert(alerts, sender, QStringLiteral("File is not found."), checkFileText(path));
}

int displayMessageAlertAppIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path) {
    return cancelOnlyAlert(alerts, sender, QStringLiteral("App is not found."), checkFileText(path));
}

int displayMessageAlertOpenMovie(AlertPresenter& alerts, const void* sender, const QString& text) {
    return cancelOnlyAlert(alerts, sender, QStringLiteral("Can not open movie."), text);
}

int displayMessageAlertFileManagerIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path) {
    return cancelOnlyAlert(alerts, sender, QStringLiteral("File manager is not found."), canNotShowText(path));
}

int displayMessageAlertDefaultAppIsNotFound(AlertPresenter& alerts, const void* sender, const QString& path) {
    return cancelOnlyAlert(alerts, sender, QStringLiteral("Default app is not found."), canNotOpenText(path));
}

int displayMessageAlertAppCanNotStart(AlertPresenter& alerts, const void* sender, const QString& appPath) {
    return cancelOnlyAlert(alerts, sender, QStringLiteral("Can not start app."), checkFileText(appPath));
}

void postDialogOpenedNotification(const void* sender) {
    // The sender is only passed along as the notification's object; it is not read here.
    platform::NotificationCenter::defaultCenter().post("windowDialogDidOpened", sender);
}

}  // namespace cinebrook::dialogExtension_
