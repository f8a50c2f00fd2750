#pragma once

#include "OpenPanelOptions.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

class QAbstractItemView;
class QLineEdit;

namespace cinebrook {

// A modal open panel that can choose files, folders, or both at once: with folders
// allowed, Open takes the selected folders as they are, while a double click still enters
// a folder. Without a starting folder it opens in the user's home folder. Return while the
// completion list of a typed name is open takes the entry highlighted there and closes the list;
// with none highlighted it keeps a name of something that is there (a folder's path ending in
// "/" included) and completes the start of one with the first entry. The next Return opens.
class OpenPanel : public QFileDialog {
    Q_OBJECT

public:
    OpenPanel(const OpenPanelOptions& options, const QString& startFolder, QWidget* parent = nullptr);

    // The absolute paths chosen with Open; empty after Cancel.
    QStringList chosenPaths() const { return chosenPaths_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeCompletion();
    bool typedNameExists() const;
    bool everySelectionAllowed(const QStringList& paths) const;
    QStringList resolvedIfAsked(const QStringList& paths) const;

    OpenPanelOptions options_;
    QPointer<QLineEdit> fileNameEdit_;
    QPointer<QAbstractItemView> completionList_;
    QStringList chosenPaths_;
};

}  // namespace cinebrook
