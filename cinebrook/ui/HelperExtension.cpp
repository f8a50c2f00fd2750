#include "HelperExtension.h"

#include "Alert.h"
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

namespace cinebrook::helperExtension_ {

namespace {

constexpr int filesOpenedWithoutAsking = 10;

QString absolutePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

QString fileUri(const QString& path) { return QUrl::fromLocalFile(absolutePath(path)).toString(QUrl::FullyEncoded); }

void openEnclosingFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolutePath(path)).absolutePath()));
}

void askFileManagerToShow(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{fileUri(path)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(SessionBusLink::current().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            platform::logMessage("No file manager shows files (%s); opening the folder instead",
                                 finished->error().message().toUtf8().constData());
            openEnclosingFolder(path);
        }
        finished->deleteLater();
    });
}

void startDetached(const QString& program, const QStringList& arguments) {
    if (!QProcess::startDetached(program, arguments))
        platform::logMessage("Could not start %s", program.toUtf8().constData());
}

void openWithApplication(const QString& appPath, const QString& filePath) {
    const QString file = absolutePath(filePath);
    if (appPath.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return;
    }
    if (appPath.endsWith(QLatin1String(".desktop"))) {
        if (const std::optional<DesktopEntryCommand> command = DesktopEntryCommand::fromFile(appPath))
            startDetached(command->program(), command->argumentsFor(file));
        else
            platform::logMessage("No command in %s", appPath.toUtf8().constData());
        return;
    }
    startDetached(absolutePath(appPath), {file});
}

}  // namespace

void showFileInFinder(AlertPresenter& alerts, const void* sender, const QString& path) {
    if (fileAttributeExtension_::checkFileExist(path) == 0) {
        dialogExtension_::displayMessageAlertFileIsNotFound(alerts, sender, path);
        return;
    }
    askFileManagerToShow(path);
}

void openFileWithApp(AlertPresenter& alerts, const void* sender, const QString& appPath, const QStringList& filePaths) {
    if (!appPath.isEmpty() && fileAttributeExtension_::checkFileExist(appPath) == 0) {
        dialogExtension_::displayMessageAlertAppIsNotFound(alerts, sender, appPath);
        return;
    }
    if (filePaths.size() > filesOpenedWithoutAsking) {
        const int answer = dialogExtension_::displayMessage(
            alerts, sender, QStringLiteral("alert"), QStringLiteral("Open over 10 (%1) files.").arg(filePaths.size()),
            QStringLiteral("Continue open?"), QStringLiteral("Open,Cancel"));
        if (answer != firstButtonAnswer) return;
    }
    for (const QString& filePath : filePaths)
        if (fileAttributeExtension_::checkFileExist(filePath) != 0) openWithApplication(appPath, filePath);
}

}  // namespace cinebrook::helperExtension_
