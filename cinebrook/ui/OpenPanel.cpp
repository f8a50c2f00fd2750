#include "OpenPanel.h"

#include "FileAttributeExtension.h"

#include <QDir>
#include <QFileInfo>

namespace cinebrook {

OpenPanel::OpenPanel(const OpenPanelOptions& options, const QString& startFolder, QWidget* parent)
    : QFileDialog(parent), options_(options) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!options.canChooseFiles) setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    setOption(QFileDialog::ReadOnly, !options.canCreateDirectories);
    setOption(QFileDialog::DontResolveSymlinks, !options.resolvesAliases);
    setDirectory(startFolder.isEmpty() ? QDir::homePath() : startFolder);
}

void OpenPanel::accept() {
    const QStringList selected = selectedFiles();
    if (!selected.isEmpty() && everySelectionAllowed(selected)) {
        chosenPaths_ = resolvedIfAsked(selected);
        QDialog::accept();
        return;
    }
    // Entering a folder, or the file dialog's own refusal of a name that is not there.
    if (options_.canChooseFiles) QFileDialog::accept();
}

bool OpenPanel::everySelectionAllowed(const QStringList& paths) const {
    for (const QString& path : paths) {
        const int kind = fileAttributeExtension_::checkFileExist(path);
        const bool allowed = (kind == 1 && options_.canChooseFiles) || (kind == 2 && options_.canChooseDirectories);
        if (!allowed) return false;
    }
    return true;
}

QStringList OpenPanel::resolvedIfAsked(const QStringList& paths) const {
    QStringList chosen;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        chosen.append(options_.resolvesAliases ? fileAttributeExtension_::resolveAliasFileWithPath(absolute).value_or(absolute)
                                               : absolute);
    }
    return chosen;
}

}  // namespace cinebrook
