#pragma once

#include <QString>
#include <QStringList>

namespace cinebrook {

class AlertPresenter;

// Showing files in the file manager and opening them with applications. Programs are
// started directly with their arguments as a list and paths made absolute; nothing goes
// through a shell. Main thread only.
namespace helperExtension_ {

// "File is not found." when nothing is at the path; else asks the desktop's file manager
// (org.freedesktop.FileManager1.ShowItems on the session bus) to show the file selected,
// without waiting for it. When no file manager answers, the enclosing folder is opened; when
// nothing opens folders either, "File manager is not found." says so.
void showFileInFinder(AlertPresenter& alerts, const void* sender, const QString& path);

// appPath "" opens each file with its default application; otherwise appPath is a desktop
// entry (".desktop", its Exec line) or a program, started once per file with that file.
// A missing application is reported ("App is not found."), more than 10 files are opened
// only after "Open" was chosen, and paths where nothing exists are skipped silently. A file
// that no application takes ("Default app is not found.") or an application that does not
// start ("Can not start app.") is reported once, and the files after it are left.
void openFileWithApp(AlertPresenter& alerts, const void* sender, const QString& appPath, const QStringList& filePaths);

}  // namespace helperExtension_
}  // namespace cinebrook
