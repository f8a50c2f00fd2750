/*
 * Shows a file in the desktop's file manager or opens files with an application, reporting
 * failures through alerts. showFileInFinder checks that the file exists, then asks the
 * FileManager1 service on the session bus without waiting. With no bus or an error reply, it opens
 * the containing folder instead, alerting if even that fails. openFileWithApp checks the
 * application, asks before opening more than ten files, then opens each existing file with the
 * default handler, a .desktop entry's command or the program itself. It stops at the first failure
 * with a single alert.
 */
#include "HelperExtension.h"

#include "Alert.h"
#include "AlertPresenter.h"
#include "DesktopEntryCommand.h"
#include "DialogExtension.h"
#include "FileAttributeExtension.h"
#include "Log.h"
#include "SessionBusLink.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <memory>

namespace cinebrook::helperExtension_ {

namespace {

// A list of 11 files asks first; 10 open without asking.
constexpr int filesOpenedWithoutAsking = 10;

QString absolutePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

// ShowItems takes URIs, so the absolute path is turned into a fully encoded file URI.
QString fileUri(const QString& path) { return QUrl::fromLocalFile(absolutePath(path)).toString(QUrl::FullyEncoded); }

// False when the desktop has nothing that opens folders.
bool openEnclosingFolder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolutePath(path)).absolutePath()));
}

// What is left when no file manager shows the file: its folder opened, or an alert that nothing
// can show it.
void showEnclosingFolderOrSaySo(AlertPresenter& alerts, const void* sender, const QString& path) {
    if (!openEnclosingFolder(path)) dialogExtension_::displayMessageAlertFileManagerIsNotFound(alerts, sender, path);
}

// The reply comes after this call returns: the alert, when one is due then, needs the presenter
// to be there still. Without a session bus no reply would ever come.
void askFileManagerToShow(AlertPresenter& alerts, const void* sender, const QString& path) {
    const QDBusConnection bus = SessionBusLink::current();
    if (!bus.isConnected()) {
        platform::logMessage("No session bus (%s); opening the folder instead", bus.lastError().message().toUtf8().constData());
        showEnclosingFolderOrSaySo(alerts, sender, path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup id, left empty here.
    call << QStringList{fileUri(path)} << QString();
    // The watcher has no parent; the finished handler deletes it with deleteLater.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [path, sender, presenter = alerts.lifetime()](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         if (!finished->isError()) return;
                         platform::logMessage("No file manager shows files (%s); opening the folder instead",
                                              finished->error().message().toUtf8().constData());
                         if (const std::shared_ptr<AlertPresenter> alerts = presenter.lock())
                             showEnclosingFolderOrSaySo(*alerts, sender, path);
                         else
                             openEnclosingFolder(path);
                     });
}

bool startDetached(const QString& program, const QStringList& arguments) {
    // The program is not waited for; only a failure to start is logged.
    if (QProcess::startDetached(program, arguments)) return true;
    platform::logMessage("Could not start %s", program.toUtf8().constData());
    return false;
}

// False when nothing took the file: no application opens it, or the given one did not start.
bool openWithApplication(const QString& appPath, const QString& filePath) {
    const QString file = absolutePath(filePath);
    // An empty application path means the desktop's default handler for the file.
    if (appPath.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (appPath.endsWith(QLatin1String(".desktop"))) {
        if (const std::optional<DesktopEntryCommand> command = DesktopEntryCommand::fromFile(appPath))
            return startDetached(command->program(), command->argumentsFor(file));
        platform::logMessage("No command in %s", appPath.toUtf8().constData());
        return false;
    }
    // Any other path is run as a program with the absolute file path as its one argument.
    return startDetached(absolutePath(appPath), {file});
}

void reportNotOpened(AlertPresenter& alerts, const void* sender, const QString& appPath, const QString& filePath) {
    if (appPath.isEmpty()) dialogExtension_::displayMessageAlertDefaultAppIsNotFound(alerts, sender, filePath);
    else dialogExtension_::displayMessageAlertAppCanNotStart(alerts, sender, appPath);
}

}  // namespace

void showFileInFinder(AlertPresenter& alerts, const void* sender, const QString& path) {
    // A result of 0 from checkFileExist is treated as a missing file.
    if (fileAttributeExtension_::checkFileExist(path) == 0) {
        dialogExtension_::displayMessageAlertFileIsNotFound(alerts, sender, path);
        return;
    }
    askFileManagerToShow(alerts, sender, path);
}

void openFileWithApp(AlertPresenter& alerts, const void* sender, const QString& appPath, const QStringList& filePaths) {
    // The empty path is not checked, because it stands for the default handler.
    if (!appPath.isEmpty() && fileAttributeExtension_::checkFileExist(appPath) == 0) {
        dialogExtension_::displayMessageAlertAppIsNotFound(alerts, sender, appPath);
        return;
    }
    if (filePaths.size() > filesOpenedWithoutAsking) {
        const int answer = dialogExtension_::displayMessage(
            alerts, sender, QStringLiteral("alert"), QStringLiteral("Open over 10 (%1) files.").arg(filePaths.size()),
            QStringLiteral("Continue open?"), QStringLiteral("Open,Cancel"));
        // Open is the first button of "Open,Cancel"; any other answer opens nothing.
        if (answer != firstButtonAnswer) return;
    }
    // What stops one file stops the rest the same way: one alert says so.
    for (const QString& filePath : filePaths) {
        // Missing files are skipped without an alert.
        if (fileAttributeExtension_::checkFileExist(filePath) == 0) continue;
        if (!openWithApplication(appPath, filePath)) {
            reportNotOpened(alerts, sender, appPath, filePath);
            return;
        }
    }
}

}  // namespace cinebrook::helperExtension_
