/*
 * Builds the window icon from every PNG in the compiled-in resource folder; with no such folder it
 * stays null.
 */
#include "ProgramIcon.h"

#include <QDir>

namespace platform {

namespace {

const QString iconFolder = QStringLiteral(":/program-icon");

}  // namespace

QIcon ProgramIcon::load() {
    QIcon icon;
    const QDir folder(iconFolder);
    for (const QString& picture : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
        icon.addFile(folder.filePath(picture));
    return icon;
}

}  // namespace platform
