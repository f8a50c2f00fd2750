/*
 * Keeps two process-wide lists: the open windows from front to back, and the closed windows
 * waiting to be deleted. open() registers a window and runs its build sequence. show() and user
 * activation move a window to the front, and windowAt reads that order. close() moves a window to
 * the closed list and deletes it on a later turn of the event loop. Size, frame and button
 * settings are stored and applied once while opening; title, back colour and menu bar go to the
 * widget at once.
 */
#include "Window.h"

#include "MenuBar.h"
#include "WindowWidget.h"

#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTimer>

#include <algorithm>

namespace forgekit {

namespace {

// Front to back.
std::vector<Window*>& openWindows() {
    // A function-local static, made on first use.
    static std::vector<Window*> windows;
    return windows;
}

std::vector<Window*>& closedWindows() {
    static std::vector<Window*> windows;
    return windows;
}

void removeFrom(std::vector<Window*>& windows, Window* window) {
    // Removes every occurrence of the window.
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
}

}  // namespace

Window::Window() : widget_(std::make_unique<WindowWidget>(*this)) {}

// The toolkit window goes first: it takes the controls' widgets and their connections along.
Window::~Window() {
    // Taking the window off both lists keeps windowAt and deleteClosedWindows from reaching it
    // after deletion.
    removeFrom(openWindows(), this);
    removeFrom(closedWindows(), this);
    widget_.reset();
    // By now the control widgets died with the window's widget, so their QPointers are null and
    // the control destructors delete nothing.
    controls_.clear();
}

Window* Window::windowAt(int index) {
    const auto& windows = openWindows();
    // A negative or out-of-range index gives null, as does windowAt(0) with no window open.
    return index >= 0 && index < static_cast<int>(windows.size()) ? windows[static_cast<std::size_t>(index)] : nullptr;
}

int Window::windowCount() { return static_cast<int>(openWindows().size()); }

void Window::destroyAll() {
    while (!openWindows().empty()) delete openWindows().front();
    deleteClosedWindows();
}

void Window::deleteClosedWindows() {
    while (!closedWindows().empty()) delete closedWindows().front();
}

QString Window::title() const { return widget_->windowTitle(); }

void Window::setTitle(const QString& title) { widget_->setWindowTitle(title); }

void Window::setSize(int width, int height) {
    // Only stored; applyProperties uses it during open(), so setting it afterwards does not resize
    // the window.
    width_ = width;
    height_ = height;
}

void Window::setMinimumSize(int width, int height) {
    minimumWidth_ = width;
    minimumHeight_ = height;
}

void Window::setMaximumSize(int width, int height) {
    maximumWidth_ = width;
    maximumHeight_ = height;
}

void Window::setResizable(bool resizable) { resizable_ = resizable; }

void Window::setFrame(int frame) { frame_ = frame; }

void Window::setCloseButton(bool shown) { closeButton_ = shown; }

void Window::setMinimizeButton(bool shown) { minimizeButton_ = shown; }

void Window::setMaximizeButton(bool shown) { maximizeButton_ = shown; }

void Window::setBackColor(std::optional<std::uint32_t> rgb) {
    QWidget* content = widget_->content();
    // Turning off auto-fill restores the system background when no colour is given.
    content->setAutoFillBackground(rgb.has_value());
    if (!rgb) return;
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(*rgb));
    content->setPalette(palette);
}

void Window::setVisible(bool visible) { visible_ = visible; }

const std::shared_ptr<MenuBar>& Window::menuBar() const { return menuBar_; }

void Window::setMenuBar(std::shared_ptr<MenuBar> menuBar) {
    menuBar_ = std::move(menuBar);
    // The previous toolkit bar is detached and deleted before a new one is built from the current
    // menus.
    if (QMenuBar* old = widget_->menuBar()) {
        widget_->setMenuBar(nullptr);
        delete old;
    }
    if (!menuBar_) return;
    auto* bar = new QMenuBar(widget_.get());
    for (const auto& menu : menuBar_->children())
        if (menu->menu()) bar->addMenu(menu->menu());
    widget_->setMenuBar(bar);
}

int Window::left() const { return widget_->geometry().x(); }

int Window::top() const { return widget_->geometry().y(); }

// Content size: it leaves out the frame and the menu bar.
int Window::width() const { return widget_->content()->width(); }

int Window::height() const { return widget_->content()->height(); }

// Keeps the current top and size.
void Window::setLeft(int left) { widget_->setGeometry(QRect(QPoint(left, top()), widget_->size())); }

void Window::setTop(int top) { widget_->setGeometry(QRect(QPoint(left(), top), widget_->size())); }

void Window::show() {
    // A closed window never shows again.
    if (closed_) return;
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    moveToFront();
}

void Window::close() {
    if (closed_) return;
    // Read before removal, when windowAt(0) would already be another window.
    const bool wasFrontmost = windowAt(0) == this;
    closed_ = true;
    removeFrom(openWindows(), this);
    // The window stays alive in this list until deleteClosedWindows runs.
    closedWindows().push_back(this);
    Event_Close();
    widget_->hide();
    // Not at once: the handler that closed the window may still be running on it.
    QTimer::singleShot(0, [] { deleteClosedWindows(); });
    // The next window is activated only if the closed one was frontmost.
    if (Window* next = windowAt(0); wasFrontmost && next) next->widget_->activateWindow();
}

bool Window::isClosed() const { return closed_; }

RectControl* Window::control(const QString& name) const {
    for (const auto& control : controls_)
        if (control->name() == name) return control.get();
    return nullptr;
}

const std::vector<std::unique_ptr<RectControl>>& Window::controls() const { return controls_; }

QWidget* Window::widget() const { return widget_.get(); }

void Window::becameActive() {
    // A closing window's activation does not put it back in the open list.
    if (!closed_) moveToFront();
}

void Window::open() {
    // Registered before Layout, so implicitInstance calls made while building find this instance;
    // it starts at the back, and show() moves it to the front.
    openWindows().push_back(this);
    Layout();
    // Applied before CreateControls, so controls go into content that is already sized; the tab
    // order is set once every control exists.
    applyProperties();
    CreateControls();
    applyTabOrder();
    for (const auto& control : controls_) control->raiseOpen();
    if (visible_) show();
    Event_Open();
}

void Window::adoptControl(std::unique_ptr<RectControl> control) {
    // The reparented widget now belongs to the content's widget tree, and the control's destructor
    // relies on that parent to delete it.
    control->widget()->setParent(widget_->content());
    controls_.push_back(std::move(control));
}

void Window::applyProperties() {
    // Only frame code 2 makes a dialog; every other code gives a normal window.
    Qt::WindowFlags flags = frame_ == dialogFrame ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton_) flags |= Qt::WindowCloseButtonHint;
    if (minimizeButton_) flags |= Qt::WindowMinimizeButtonHint;
    // Maximize is offered only to resizable windows.
    if (maximizeButton_ && resizable_) flags |= Qt::WindowMaximizeButtonHint;
    widget_->setWindowFlags(flags);

    QWidget* content = widget_->content();
    if (resizable_) {
        content->setMinimumSize(minimumWidth_, minimumHeight_);
        content->setMaximumSize(maximumWidth_, maximumHeight_);
    } else {
        // A fixed window's content is exactly width_ by height_, and the minimum and maximum sizes
        // are ignored.
        content->setFixedSize(width_, height_);
    }
    widget_->setFixedToContent(!resizable_);
    const int menuBarHeight = widget_->menuBar() ? widget_->menuBar()->sizeHint().height() : 0;
    // A 300 by 200 content with a 24-pixel menu bar makes the window 300 by 224, so the content
    // keeps its 200.
    widget_->resize(width_, height_ + menuBarHeight);
}

void Window::applyTabOrder() {
    std::vector<RectControl*> stops;
    for (const auto& control : controls_)
        if (control->tabStop()) stops.push_back(control.get());
    // A stable sort keeps equal indexes in the order the controls were added: two controls with
    // index 0 follow their creation order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const RectControl* a, const RectControl* b) { return a->tabIndex() < b->tabIndex(); });
    // Chains neighbouring stops; with fewer than two stops, nothing changes.
    for (std::size_t index = 1; index < stops.size(); ++index)
        QWidget::setTabOrder(stops[index - 1]->widget(), stops[index]->widget());
}

void Window::moveToFront() {
    auto& windows = openWindows();
    removeFrom(windows, this);
    // Brings this window to index 0: with [A, B, C] open, moving C gives [C, A, B].
    windows.insert(windows.begin(), this);
}

}  // namespace forgekit
