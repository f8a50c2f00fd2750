/*
 * Backs each item with a QAction and, once it becomes a menu, with a QMenu whose own action then
 * stands for it. Choosing an item or opening its menu calls the registered application through
 * runHandler, so exceptions stay out of Qt's event loop. A parent owns its children and places
 * each one as it is appended.
 */
#include "MenuItem.h"

#include "Application.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <utility>

namespace forgekit {

MenuItem::MenuItem() : action_(std::make_unique<QAction>()) {
    // The connection has no context object and ends when action_ is destroyed, which happens no
    // later than this item.
    QObject::connect(action_.get(), &QAction::triggered, [this] {
        Application::runHandler([this] {
            if (Application* application = Application::current()) application->chooseMenuItem(*this);
        });
    });
}

MenuItem::~MenuItem() = default;

const QString& MenuItem::name() const { return name_; }

void MenuItem::setName(const QString& name) { name_ = name; }

QString MenuItem::text() const { return action()->text(); }

void MenuItem::setText(const QString& text) {
    action_->setText(text);
    if (menu_) menu_->setTitle(text);
}

QString MenuItem::keyboardShortcut() const {
    // Qt's portable text names the key Ctrl and it is shown as Cmd, so Ctrl+Q reads back as Cmd+Q.
    return action_->shortcut().toString(QKeySequence::PortableText).replace("Ctrl+", "Cmd+");
}

void MenuItem::setKeyboardShortcut(const QString& shortcut) {
    QString portable = shortcut;
    portable.replace("Cmd+", "Ctrl+");
    // An empty string gives an empty key sequence, which removes the shortcut.
    action_->setShortcut(QKeySequence(portable, QKeySequence::PortableText));
    // Dialogs and other windows without a menu bar of their own reach the menus too.
    action_->setShortcutContext(Qt::ApplicationShortcut);
}

bool MenuItem::autoEnable() const { return autoEnable_; }

void MenuItem::setAutoEnable(bool autoEnable) { autoEnable_ = autoEnable; }

bool MenuItem::enabled() const { return action()->isEnabled(); }

void MenuItem::setEnabled(bool enabled) {
    action_->setEnabled(enabled);
    // A menu shows through its QMenu's action, so both actions are kept in step, as setText does
    // with the title.
    if (menu_) menu_->menuAction()->setEnabled(enabled);
}

void MenuItem::append(std::unique_ptr<MenuItem> item) {
    // placeChild runs before ownership moves, so a MenuBar turns the child into a menu while a
    // plain item becomes a menu itself on its first child.
    placeChild(*item);
    item->parent_ = this;
    children_.push_back(std::move(item));
}

void MenuItem::placeChild(MenuItem& item) {
    becomeMenu();
    menu_->addAction(item.action());
}

void MenuItem::becomeMenu() {
    if (menu_) return;
    menu_ = std::make_unique<QMenu>();
    // Copies title and enabled state, since from now on action() returns the menu's own action.
    menu_->setTitle(action_->text());
    menu_->menuAction()->setEnabled(action_->isEnabled());
    // Every time this menu is about to open, the application updates all menus first.
    QObject::connect(menu_.get(), &QMenu::aboutToShow, [] {
        Application::runHandler([] {
            if (Application* application = Application::current()) application->updateMenus();
        });
    });
}

MenuItem* MenuItem::child(const QString& name) const {
    for (const auto& item : children_)
        if (item->name() == name) return item.get();
    return nullptr;
}

// Checks itself, then each child's subtree in order, so a match under an earlier child wins over
// one under a later child.
MenuItem* MenuItem::find(const QString& name) {
    if (name_ == name) return this;
    for (const auto& item : children_)
        if (MenuItem* found = item->find(name)) return found;
    return nullptr;
}

const std::vector<std::unique_ptr<MenuItem>>& MenuItem::children() const { return children_; }

MenuItem* MenuItem::parentItem() const { return parent_; }

bool MenuItem::isMenu() const { return menu_ != nullptr; }

QAction* MenuItem::action() const { return menu_ ? menu_->menuAction() : action_.get(); }

QMenu* MenuItem::menu() const { return menu_.get(); }

void MenuItem::frameworkAction() {}

}  // namespace forgekit
