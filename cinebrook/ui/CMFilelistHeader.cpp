/*
 * Builds the table header's column menu from a fixed "Title,identifier" list each time the menu is
 * about to open. Each entry is checked by asking the table view whether its column is shown. A
 * chosen entry is handed back to the table view, which reads the entry's data to decide whether to
 * show or hide that column.
 */
#include "CMFilelistHeader.h"

#include "FilelistTableView.h"

namespace cinebrook {

CMFilelistHeader::CMFilelistHeader(FilelistTableView& filelistTableView, QWidget* parent)
    : QMenu(parent), filelistTableView_(filelistTableView) {
    connect(this, &QMenu::aboutToShow, this, &CMFilelistHeader::setMenuItem);
}

const QStringList& CMFilelistHeader::menuItems() {
    static const QStringList items{
        QStringLiteral("Icon,fileIcon"),         QStringLiteral("Image,image"),   QStringLiteral("Path,filePath"),
        QStringLiteral("Time,playTime"),         QStringLiteral("Size,fileSize"), QStringLiteral("FileDate,fileDate"),
        QStringLiteral("FileType,fileTypeName"), QStringLiteral("ID,uniqueId"),   QStringLiteral("AddDate,addDate"),
    };
    return items;
}

void CMFilelistHeader::setMenuItem() {
    // Entries from the previous opening are removed first; otherwise each opening would append
    // another full set.
    clear();
    for (const QString& item : menuItems()) {
        const QStringList parts = item.split(QLatin1Char(','));
        const QString& identifier = parts.value(1);
        const bool shown = filelistTableView_.isShowColumn(identifier);
        QAction* entry = addAction(parts.value(0));
        entry->setCheckable(true);
        entry->setChecked(shown);
        entry->setData(QStringLiteral("%1,%2").arg(identifier).arg(shown ? 1 : 0));
        connect(entry, &QAction::triggered, &filelistTableView_,
                [this, entry] { filelistTableView_.changeColumnState(*entry); });
    }
}

}  // namespace cinebrook
