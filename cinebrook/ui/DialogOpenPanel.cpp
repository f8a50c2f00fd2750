/*
 * Posts the dialog-opened notification before showing the modal open panel, then returns the
 * panel's chosen paths, or an empty list when the panel is not accepted.
 */
#include "DialogOpenPanel.h"

#include "DialogExtension.h"
#include "OpenPanel.h"

#include <QApplication>

namespace cinebrook::dialogExtension_ {

QStringList selectFilePathWithOpenPanel(const void* sender, const OpenPanelOptions& options,
                                        const QString& defaultPath) {
    postDialogOpenedNotification(sender);
    OpenPanel panel(options, defaultPath, QApplication::activeWindow());
    if (panel.exec() != QDialog::Accepted) return {};
    return panel.chosenPaths();
}

}  // namespace cinebrook::dialogExtension_
