#pragma once

#include <QMenu>
#include <QStringList>

namespace cinebrook {

class FilelistTableView;

// The item table's header menu: one checkable entry per optional column, rebuilt before
// every opening so its check marks follow the columns shown. An entry's data is
// "identifier,1" for a shown column (choosing it hides the column) and "identifier,0" for a
// hidden one (choosing it shows the column).
class CMFilelistHeader : public QMenu {
    Q_OBJECT

public:
    explicit CMFilelistHeader(FilelistTableView& filelistTableView, QWidget* parent = nullptr);

    // "Title,identifier" of each entry, in menu order.
    static const QStringList& menuItems();
    void setMenuItem();

private:
    FilelistTableView& filelistTableView_;
};

}  // namespace cinebrook
