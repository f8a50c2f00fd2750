/*
 * Turns the command table into window actions, lays the window out in one of its two forms, and
 * passes keys, wheel turns and activation on to the content view or the delegate. The
 * constructor's order matters: the actions exist before the menu bar that lists them, the menu bar
 * exists before the windowed placement that measures it, and the form is set before the first
 * validation that reads it. The window is listed last. Commands that replace the window run later
 * from the event loop, and destruction lets the view go so it can outlive the window.
 */
#include "SkiffWindow.h"

#include "Defaults.h"
#include "MacKeyCodeTable.h"
#include "PCEventManager.h"
#include "SkiffOpenGLView.h"
#include "SkiffWindowList.h"
#include "WindowMenu.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QRect>
#include <QTimer>
#include <QWheelEvent>

namespace teleskiff {

namespace {

using platform::InputEvent;
using Type = InputEvent::Type;

// Written by the smart-zoom action when toggled and read back by validateMenuItems into the item's
// check mark.
constexpr const char* smartZoomEnabledKey = "smartzoomenabled";

struct CommandItem {
    SkiffWindow::Command command;
    const char* title;
    // Super is Command: every Control and Alt combination stays free for the server.
    QKeyCombination shortcut;
    bool checkable = false;
};

using Command = SkiffWindow::Command;

// makeActions files each action at the index of its command, so the rows may come in any order;
// the assert below checks only that there are as many rows as commands.
constexpr CommandItem commandItems[] = {
    {Command::halfSize, "Half Size", Qt::META | Qt::Key_1},
    {Command::actualSize, "Actual Size", Qt::META | Qt::Key_0},
    {Command::doubleSize, "Double Size", Qt::META | Qt::Key_2},
    {Command::toggleFullscreen, "Full Screen", Qt::META | Qt::Key_F},
    {Command::sendCtrlAltDelete, "Send Ctrl-Alt-Del", Qt::META | Qt::Key_Delete},
    {Command::smartZoom, "Smart Zoom", Qt::META | Qt::Key_Z, true},
    {Command::paste, "Paste", Qt::META | Qt::Key_V},
    {Command::quit, "Quit", Qt::META | Qt::Key_Q},
    {Command::close, "Close", Qt::META | Qt::Key_W},
};
static_assert(std::size(commandItems) == SkiffWindow::commandCount);

// The menu bar's style, but Alt alone never moves the keyboard into the menu bar: the key
// belongs to the server.
class MenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Returning 0 turns the hint off; every other hint keeps the base style's answer.
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Only a key down matches, so the matching key up still reaches the view. Other modifiers held
// with Control do not prevent a match. The escape key code is looked up once, on the first call.
bool isControlEscape(const InputEvent& event) {
    static const std::uint8_t escapeKeyCode = platform::MacKeyCodeTable::macKeyCode("ESC");
    return event.type == Type::keyDown && event.keyCode == escapeKeyCode &&
           (event.modifierFlags & InputEvent::controlMask) != 0;
}

}  // namespace

SkiffWindow::SkiffWindow(Form form, const QRect& contentRect, platform::Defaults& preferences)
    : preferences_(preferences) {
    // Closing frees the window, and the destructor below then runs.
    setAttribute(Qt::WA_DeleteOnClose);
    makeActions();
    isfullscreenwindow_ = form == Form::fullScreen;
    if (isfullscreenwindow_) {
        placeFullScreen(contentRect);
    } else {
        makeMenuBar();
        placeWindowed(contentRect);
    }
    validateMenuItems();
    SkiffWindowList::shared().add(this);
}

SkiffWindow::~SkiffWindow() {
    SkiffWindowList::shared().remove(this);
    // Takes the view out of the central widget so that it is not deleted with the window.
    setContentView(nullptr);
}

void SkiffWindow::makeActions() {
    for (const CommandItem& item : commandItems) {
        const QKeySequence shortcut(item.shortcut);
        // Qt names the key Meta; the keyboard says Super.
        const QString shortcutText = shortcut.toString(QKeySequence::NativeText).replace("Meta", "Super");
        // The tab separates the title from the shortcut text that the menu shows beside it.
        auto* action = new QAction(QString::fromLatin1(item.title) + '\t' + shortcutText, this);
        action->setShortcut(shortcut);
        action->setCheckable(item.checkable);
        // Added to the window itself, so the shortcut works with no menu bar too.
        addAction(action);
        actions_[static_cast<std::size_t>(item.command)] = action;
    }
    connect(&action(Command::halfSize), &QAction::triggered, this, [this] { halfSize(); });
    connect(&action(Command::actualSize), &QAction::triggered, this, [this] { actualSize(); });
    connect(&action(Command::doubleSize), &QAction::triggered, this, [this] { doubleSize(); });
    connect(&action(Command::toggleFullscreen), &QAction::triggered, this, [this] { toggleFullscreen(); });
    connect(&action(Command::sendCtrlAltDelete), &QAction::triggered, this, [this] { sendCtrlAltDelete(); });
    // The checked state arrives with the trigger and is stored directly; validateMenuItems later
    // shows it again.
    connect(&action(Command::smartZoom), &QAction::triggered, this,
            [this](bool checked) { preferences_.setValue(smartZoomEnabledKey, checked); });
    // contentView_ is a QPointer, so it reads as null once the view has been destroyed, and the
    // paste is then dropped.
    connect(&action(Command::paste), &QAction::triggered, this, [this] {
        if (contentView_) contentView_->paste();
    });
    // Ends the whole program, not only this window.
    connect(&action(Command::quit), &QAction::triggered, this, [] { QCoreApplication::quit(); });
    // As the close button: the connection ends with its window.
    connect(&action(Command::close), &QAction::triggered, this, [this] { close(); });
}

void SkiffWindow::makeMenuBar() {
    auto* bar = new QMenuBar(this);
    auto* style = new MenuBarStyle;
    // The bar is made the style's parent because setStyle does not take ownership; the style is
    // freed with the bar.
    style->setParent(bar);
    bar->setStyle(style);
    setMenuBar(bar);
    const auto addMenu = [this, bar](const char* title, std::initializer_list<Command> commands) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(title));
        for (const Command command : commands) menu->addAction(&action(command));
        // Each opening refreshes enabled and checked states first.
        connect(menu, &QMenu::aboutToShow, this, [this] { validateMenuItems(); });
    };
    addMenu("Teleskiff", {Command::quit});
    addMenu("Edit", {Command::paste});
    addMenu("View",
            {Command::halfSize, Command::actualSize, Command::doubleSize, Command::toggleFullscreen, Command::smartZoom});
    addMenu("Connection", {Command::sendCtrlAltDelete, Command::close});
    // The WindowMenu is parented to its QMenu and goes with it. The list lambda is asked again
    // each time the menu opens, with the host list window first.
    auto* windows = new WindowMenu(bar->addMenu(QStringLiteral("Window")));
    windows->setWindowList([] { return SkiffWindowList::shared().menuWindows(true); });
}

// The menu bar sits above the content, where the desktop's menu bar would be on a Mac.
void SkiffWindow::placeWindowed(const QRect& contentRect) {
    const int menuHeight = menuBar()->heightForWidth(contentRect.width());
    // Moves the top edge up by the menu's height. For example, content (100,200,800,600) with a
    // 24-pixel bar gives a window at (100,176) that is 800 by 624.
    setGeometry(contentRect.adjusted(0, -menuHeight, 0, 0));
}

void SkiffWindow::placeFullScreen(const QRect& screenRect) {
    // Set before geometry and state so the full-screen window never shows a frame.
    setWindowFlag(Qt::FramelessWindowHint);
    // The full-screen state is the window manager's hint; with no window manager the geometry
    // alone covers the screen.
    setGeometry(screenRect);
    setWindowState(Qt::WindowFullScreen);
}

void SkiffWindow::setFullScreenWindow(bool fullScreen) {
    isfullscreenwindow_ = fullScreen;
    // The size commands depend on the form, so they are re-enabled or disabled at once.
    validateMenuItems();
}

void SkiffWindow::setContentView(SkiffOpenGLView* view) {
    // Setting the same view again, or null when there is none, changes nothing.
    if (view == contentView_) return;
    // The view is taken only if it is still the central widget; takeCentralWidget gives ownership
    // back instead of deleting it.
    if (contentView_ && centralWidget() == contentView_) takeCentralWidget();
    contentView_ = view;
    if (view == nullptr) return;
    // A view still shown by another connection window is first taken from there. That window's own
    // pointer is then cleared, and this window's pointer is already set.
    if (auto* previous = qobject_cast<SkiffWindow*>(view->window()); previous != nullptr && previous != this)
        previous->setContentView(nullptr);
    // The window now parents the view and owns it as its central widget until it is taken out
    // again.
    setCentralWidget(view);
    // Gives the view focus so keys go to it.
    view->setFocus();
}

// ---- keys -------------------------------------------------------------------------------------

bool SkiffWindow::performKeyEquivalent(const InputEvent& event) {
    // The one combination an invasive window keeps for itself.
    if (isinvasive_ && isControlEscape(event)) {
        askDelegateToToggleLater();
        return true;
    }
    // With no view, no key is handled, so the caller may treat it otherwise.
    if (!contentView_) return false;
    switch (event.type) {
    case Type::keyDown:
        contentView_->keyDown(event);
        return true;
    case Type::keyUp:
        contentView_->keyUp(event);
        return true;
    case Type::flagsChanged:
        contentView_->flagsChanged(event);
        return true;
    // Any other event type, such as a mouse event, is left unhandled.
    default:
        return false;
    }
}

// ---- commands ---------------------------------------------------------------------------------

void SkiffWindow::halfSize() { askDelegateForSize(SkiffWindowDelegate::PresetSize::half); }
void SkiffWindow::actualSize() { askDelegateForSize(SkiffWindowDelegate::PresetSize::actual); }
void SkiffWindow::doubleSize() { askDelegateForSize(SkiffWindowDelegate::PresetSize::doubled); }

void SkiffWindow::askDelegateForSize(SkiffWindowDelegate::PresetSize size) {
    // With no delegate, the size commands do nothing.
    if (delegate_ != nullptr) delegate_->setWindowSize(size);
}

void SkiffWindow::toggleFullscreen() {
    if (delegate_ != nullptr) askDelegateToToggleLater();
}

// The switch replaces this window: it runs from the event loop once the key or menu event that
// asked for it is done with the window.
void SkiffWindow::askDelegateToToggleLater() {
    // The timer is tied to this window, so it is dropped if the window goes first. The delegate is
    // checked again when the timer fires because it may have been cleared in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (delegate_ != nullptr) delegate_->toggleWindowSize();
    });
}

void SkiffWindow::sendCtrlAltDelete() {
    if (PCEventManager* target = ctrlAltDeleteTarget()) target->sendCtrlAltDelete();
}

PCEventManager* SkiffWindow::ctrlAltDeleteTarget() const {
    // Null when there is no view, when the view has no delegate, or when the delegate is not a
    // PCEventManager.
    return contentView_ ? dynamic_cast<PCEventManager*>(contentView_->delegate()) : nullptr;
}

bool SkiffWindow::validateMenuItem(Command command) const {
    switch (command) {
    case Command::halfSize:
    case Command::actualSize:
    case Command::doubleSize:
        // Preset sizes make sense only for the windowed form.
        return !isfullscreenwindow_;
    case Command::sendCtrlAltDelete:
        return ctrlAltDeleteTarget() != nullptr;
    case Command::smartZoom:
        return contentView_ && contentView_->supportsSmartZoom();
    case Command::toggleFullscreen:
    case Command::paste:
    case Command::quit:
    case Command::close:
        return true;
    }
    // Reached only for a value outside the listed commands.
    return true;
}

void SkiffWindow::validateMenuItems() {
    for (const CommandItem& item : commandItems) action(item.command).setEnabled(validateMenuItem(item.command));
    // The check follows the stored preference, so a change made elsewhere shows at the next
    // validation.
    action(Command::smartZoom).setChecked(preferences_.boolForKey(smartZoomEnabledKey));
}

// ---- the window's life ------------------------------------------------------------------------

void SkiffWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only activation changes go further; every other change has had the base handling only.
    if (event->type() != QEvent::ActivationChange) return;
    validateMenuItems();
    if (delegate_ == nullptr) return;
    // By this point the window's active state already reflects the change.
    if (isActiveWindow()) {
        delegate_->windowDidBecomeKey(*this);
    } else {
        delegate_->windowDidResignKey(*this);
    }
}

// The wheel goes to the server wherever the pointer is: Qt hands the window the turns that come
// off the view (over the menu bar, or outside during a drag).
void SkiffWindow::wheelEvent(QWheelEvent* event) {
    if (!contentView_) {
        QMainWindow::wheelEvent(event);
        return;
    }
    // The position is mapped from window coordinates into the view's coordinates. For example,
    // with the view 24 pixels below the window's top, (50,30) becomes (50,6). The global position
    // and deltas are kept unchanged.
    QWheelEvent inView(contentView_->mapFrom(this, event->position()), event->globalPosition(), event->pixelDelta(),
                       event->angleDelta(), event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                       event->source());
    // Delivered synchronously, so the view's wheel handling runs before this returns.
    QCoreApplication::sendEvent(contentView_, &inView);
    // Accepting keeps the turn from reaching the window's parents.
    event->accept();
}

void SkiffWindow::closeEvent(QCloseEvent* event) {
    // The delegate hears about the close before the close goes ahead. The close is always
    // accepted.
    if (delegate_ != nullptr) delegate_->windowWillClose(*this);
    event->accept();
    // The window is unlisted as soon as it closes. The destructor's later removal finds nothing
    // and emits no second change.
    SkiffWindowList::shared().remove(this);
}

}  // namespace teleskiff
