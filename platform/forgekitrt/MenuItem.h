#pragma once

#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace forgekit {

// One entry of the menu tree, known by its name. An item that is given items of its own, or
// is appended to a menu bar, is a menu. Choosing an item hands it to the application object
// (Application::chooseMenuItem); opening a menu runs the application's menu update first.
class MenuItem {
public:
    MenuItem();
    virtual ~MenuItem();
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const QString& name() const;
    void setName(const QString& name);

    // "&" marks the letter that opens the menu with Alt.
    QString text() const;
    void setText(const QString& text);

    // "Cmd+W": Command is the Ctrl key here. The shortcut works in every window of the
    // program. Empty: none.
    QString keyboardShortcut() const;
    void setKeyboardShortcut(const QString& shortcut);

    // Enabled at each menu update when the application has a handler bound to the name.
    bool autoEnable() const;
    void setAutoEnable(bool autoEnable);

    bool enabled() const;
    void setEnabled(bool enabled);

    void append(std::unique_ptr<MenuItem> item);
    // The direct child of that name, else nothing.
    MenuItem* child(const QString& name) const;
    // This item or the first item of that name anywhere below it, else nothing.
    MenuItem* find(const QString& name);
    const std::vector<std::unique_ptr<MenuItem>>& children() const;
    MenuItem* parentItem() const;

    bool isMenu() const;
    // The toolkit's action that stands for the item in its menu, or for a menu in a menu bar.
    QAction* action() const;
    // The toolkit's menu; nothing unless the item is a menu.
    QMenu* menu() const;

    // What choosing the item does when no handler of the application takes it: nothing, unless
    // the item is of a special kind.
    virtual void frameworkAction();

protected:
    // Where a newly appended child shows: in this item's menu.
    virtual void placeChild(MenuItem& item);
    void becomeMenu();

private:
    friend class MenuBar;

    QString name_;
    bool autoEnable_ = false;
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> menu_;
    std::vector<std::unique_ptr<MenuItem>> children_;
    MenuItem* parent_ = nullptr;
};

}  // namespace forgekit
