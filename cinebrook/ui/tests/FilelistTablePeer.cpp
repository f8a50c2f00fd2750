// Builds the item table the way a second run of the program would and prints what it
// restored: its shown columns left to right with their widths, and its sort order.
//   cinebrook_table_peer
#include "ArrayController.h"
#include "Cinebrook_AppDelegate.h"
#include "FilelistTableModel.h"
#include "FilelistTableView.h"
#include "UserDefaultsExtension.h"

#include <QApplication>
#include <QHeaderView>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    cinebrook::Cinebrook_AppDelegate::setupDefaults();
    cinebrook::ArrayController filelist(QStringLiteral("filelist"));
    cinebrook::FilelistTableView table(filelist, nullptr);
    QHeaderView& header = *table.horizontalHeader();
    QStringList columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (header.isSectionHidden(logical)) continue;
        columns.append(QStringLiteral("%1:%2").arg(cinebrook::FilelistTableModel::columnIdentifiers()[logical]).arg(header.sectionSize(logical)));
    }
    std::printf("columns %s\n", qPrintable(columns.join(QLatin1Char(' '))));
    for (const auto& descriptor : filelist.sortDescriptors())
        std::printf("sort %s %s\n", qPrintable(descriptor.key), descriptor.ascending ? "ascending" : "descending");
    const int indicator = header.sortIndicatorSection();
    std::printf("indicator %s %s\n",
                indicator >= 0 ? qPrintable(cinebrook::FilelistTableModel::columnIdentifiers()[indicator]) : "none",
                header.sortIndicatorOrder() == Qt::AscendingOrder ? "ascending" : "descending");
    return 0;
}
