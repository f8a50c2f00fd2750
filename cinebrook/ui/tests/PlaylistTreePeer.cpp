// Opens Cinebrook's main window the way a second run of the program does and prints what the
// playlist tree restored:
//   rows TITLE...        the rows top down
//   expanded TITLE...    the expanded folders, by title
//   selected TITLE       the selected node
//   shown TITLE...       the library items the window shows, by title
//   title TEXT           the window's title
#include "DecliningAlertPresenter.h"
#include "MainInterface.h"

#include <QApplication>

#include <cstdio>

namespace {

void printLine(const char* key, QStringList words, bool sorted) {
    if (sorted) words.sort();
    std::printf("%s %s\n", key, words.join(QLatin1Char(' ')).toUtf8().constData());
}

void collect(const QTreeView& tree, const QModelIndex& parent, QStringList& expanded) {
    for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
        const QModelIndex index = tree.model()->index(row, 0, parent);
        if (tree.isExpanded(index)) expanded.append(index.data().toString());
        collect(tree, index, expanded);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    cinebrook::testing::DecliningAlertPresenter alerts;
    cinebrook::MainInterface interface(alerts);
    interface.mainWindow().show();
    QApplication::processEvents();
    const cinebrook::PlaylistOutlineView& tree = interface.olvPlaylist();
    QStringList rows;
    for (QModelIndex index = tree.model()->index(0, 0); index.isValid(); index = tree.indexBelow(index))
        rows.append(index.data().toString());
    printLine("rows", rows, false);
    QStringList expanded;
    collect(tree, QModelIndex(), expanded);
    printLine("expanded", expanded, true);
    const auto selected = tree.selectedNode();
    std::printf("selected %s\n", selected ? selected->stringValue(u"title").toUtf8().constData() : "");
    QStringList shown;
    for (const auto& record : interface.filelistArrayController().arrangedObjects())
        shown.append(record->stringValue(u"title"));
    printLine("shown", shown, true);
    std::printf("title %s\n", interface.mainWindow().windowTitle().toUtf8().constData());
    return 0;
}
