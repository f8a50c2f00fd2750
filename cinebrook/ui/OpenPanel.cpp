#include "OpenPanel.h"

#include "FileAttributeExtension.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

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
    // The list takes the keys while it is open, so its Return is caught before the list's own
    // handling passes it on to the name field, which would open the name as typed.
    fileNameEdit_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (fileNameEdit_ && fileNameEdit_->completer()) {
        completionList_ = fileNameEdit_->completer()->popup();
        completionList_->installEventFilter(this);
    }
}

bool OpenPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == completionList_ && event->type() == QEvent::KeyPress && completionList_->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeCompletion();
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

// With nothing highlighted, a typed name of something that is there stands as typed: a folder's
// path ending in "/" lists the folder's files, and the first of them, in the file system's
// order, is not what was asked for. Only the start of a name is completed by the first entry.
void OpenPanel::takeCompletion() {
    QCompleter* completer = fileNameEdit_ ? fileNameEdit_->completer() : nullptr;
    if (!completer) return;
    const QModelIndex highlighted = completionList_->currentIndex();
    completionList_->hide();
    if (!highlighted.isValid() && typedNameExists()) return;
    const int row = highlighted.isValid() ? highlighted.row() : 0;
    if (row < completer->completionCount() && completer->setCurrentRow(row)) fileNameEdit_->setText(completer->currentCompletion());
}

bool OpenPanel::typedNameExists() const {
    const QString typed = fileNameEdit_->text();
    return !typed.isEmpty() && QFileInfo::exists(QDir(directory()).absoluteFilePath(typed));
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
