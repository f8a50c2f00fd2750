#pragma once

#include "OpenPanelOptions.h"

#include <QString>
#include <QStringList>

namespace cinebrook::dialogExtension_ {

// The open panel part of dialogExtension_: a modal open panel starting in defaultPath ("" for
// the panel's own choice), with no preselected file and no type filter, after posting
// "windowDialogDidOpened". The chosen absolute paths, none when cancelled. Main thread only.
QStringList selectFilePathWithOpenPanel(const void* sender, const OpenPanelOptions& options,
                                        const QString& defaultPath);

}  // namespace cinebrook::dialogExtension_
