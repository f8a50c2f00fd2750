#pragma once

#include <QAction>
#include <QStringList>

#include <memory>

class QMenu;

namespace cinebrook {

class ViewChapter;

// The menu item that carries the submenu of chapter intervals ("15 sec" to "30 min"), each
// titled with the number of chapters it would make of the loaded movie ("15 sec / 7"); the
// interval of "optChapterAutoIntervalSec" has the check mark. Choosing one stores it and makes
// the chapters at that interval. The submenu is rebuilt each time it opens; the item itself does
// nothing. Main thread only.
class MenuItemChaperInterval : public QAction {
    Q_OBJECT

public:
    // The tag the chapter window's controller reads as "at the interval".
    static constexpr int intervalTag = 1;

    MenuItemChaperInterval(const QString& title, ViewChapter& viewChapter, QObject* parent = nullptr);
    ~MenuItemChaperInterval() override;

    void awakeFromNib();
    QMenu* subMenu() const { return subMenu_.get(); }
    // The rows in menu order: the title part and the seconds, split at ","; a title of "-" is a
    // separator.
    static QStringList menuItems();

    void createSubMenu(QMenu& menu);
    void updateSubMenu(QMenu& menu);
    void changeChapterInterval(const QAction& item);

private:
    ViewChapter& viewChapter_;
    std::unique_ptr<QMenu> subMenu_;
};

}  // namespace cinebrook
