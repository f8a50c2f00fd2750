#pragma once

#include <QAction>
#include <QStringList>

#include <memory>

class QMenu;

namespace cinebrook {

class MoviePlayerView;

// The menu item that carries the submenu of play rates ("x 0.5" to "x 4.0"). Choosing one sets
// the movie view's rate, which the view keeps for the items that follow; when the submenu
// opens, the rate the view holds has the check mark. The item itself does nothing.
// Main thread only.
class MenuItemPlayRate : public QAction {
    Q_OBJECT

public:
    MenuItemPlayRate(const QString& title, MoviePlayerView& moviePlayerView, QObject* parent = nullptr);
    ~MenuItemPlayRate() override;

    void awakeFromNib();
    QMenu* subMenu() const { return subMenu_.get(); }
    // The entries in menu order: title, rate and an empty field, split at ","; a title of "-"
    // is a separator.
    static QStringList menuItems();

    void createSubMenu(QMenu& menu);
    void updateSubMenu(QMenu& menu);
    void changePlayRate(const QAction& item);

private:
    MoviePlayerView& moviePlayerView_;
    std::unique_ptr<QMenu> subMenu_;
};

}  // namespace cinebrook
