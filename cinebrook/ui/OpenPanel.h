#pragma once

#include "OpenPanelOptions.h"

#include <QFileDialog>
#include <QStringList>

namespace cinebrook {

// A modal open panel that can choose files, folders, or both at once: with folders
// allowed, Open takes the selected folders as they are, while a double click still enters
// a folder. Without a starting folder it opens in the user's home folder.
class OpenPanel : public QFileDialog {
    Q_OBJECT

public:
    OpenPanel(const OpenPanelOptions& options, const QString& startFolder, QWidget* parent = nullptr);

    // The absolute paths chosen with Open; empty after Cancel.
    QStringList chosenPaths() const { return chosenPaths_; }

    void accept() override;

private:
    bool everySelectionAllowed(const QStringList& paths) const;
    QStringList resolvedIfAsked(const QStringList& paths) const;

    OpenPanelOptions options_;
    QStringList chosenPaths_;
};

}  // namespace cinebrook
