/*
 * Holds what all controls share. Geometry, enabled state, tooltip and font are read and written
 * straight on the widget. Tab index, tab stop and cursor kind are also kept in fields for the
 * window to read. The widget is held through a QPointer, which becomes null once the widget is
 * destroyed elsewhere. Mouse handlers live in a relay made on first use; Open and Action handlers
 * are kept here.
 */
#include "RectControl.h"

#include "Application.h"
#include "MouseEventRelay.h"

#include <QApplication>
#include <QFont>

#include <utility>

namespace forgekit {

// The control's name also becomes the widget's object name.
RectControl::RectControl(const QString& name, QWidget* widget) : name_(name), widget_(widget) {
    widget->setObjectName(name);
}

// A widget that never joined a window is still ours.
RectControl::~RectControl() {
    // A null pointer means the widget is already gone; a widget with a parent is left for that
    // parent to delete.
    if (widget_ && !widget_->parent()) delete widget_.data();
}

const QString& RectControl::name() const { return name_; }

void RectControl::setBounds(int left, int top, int width, int height) { widget_->setGeometry(left, top, width, height); }

int RectControl::left() const { return widget_->x(); }

int RectControl::top() const { return widget_->y(); }

int RectControl::width() const { return widget_->width(); }

int RectControl::height() const { return widget_->height(); }

bool RectControl::enabled() const { return widget_->isEnabled(); }

void RectControl::setEnabled(bool enabled) { widget_->setEnabled(enabled); }

QString RectControl::helpTag() const { return widget_->toolTip(); }

void RectControl::setHelpTag(const QString& helpTag) { widget_->setToolTip(helpTag); }

int RectControl::tabIndex() const { return tabIndex_; }

// Only stored; it takes effect when the window orders its tab stops while opening.
void RectControl::setTabIndex(int index) { tabIndex_ = index; }

bool RectControl::tabStop() const { return tabStop_; }

void RectControl::setTabStop(bool tabStop) {
    tabStop_ = tabStop;
    // Only turning the stop off touches the widget; turning it on changes just the field.
    if (!tabStop) widget_->setFocusPolicy(Qt::NoFocus);
}

void RectControl::setTextSize(int points) {
    QFont font = widget_->font();
    // Zero or any negative size falls back to the application font's size: with a 13-point system
    // font, setTextSize(0) gives 13.
    font.setPointSize(points > 0 ? points : QApplication::font().pointSize());
    widget_->setFont(font);
}

bool RectControl::bold() const { return widget_->font().bold(); }

void RectControl::setBold(bool bold) {
    QFont font = widget_->font();
    font.setBold(bold);
    widget_->setFont(font);
}

MouseCursor RectControl::mouseCursor() const { return mouseCursor_; }

void RectControl::setMouseCursor(MouseCursor cursor) {
    mouseCursor_ = cursor;
    // Only FingerPointer maps to the pointing hand; any other value shows the arrow.
    widget_->setCursor(cursor == MouseCursor::FingerPointer ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void RectControl::setOpenHandler(std::function<void()> handler) { open_ = std::move(handler); }

void RectControl::setActionHandler(std::function<void()> handler) { action_ = std::move(handler); }

void RectControl::setMouseDownHandler(std::function<bool(int, int)> handler) {
    mouseEvents().mouseDown = std::move(handler);
}

void RectControl::setMouseUpHandler(std::function<void(int, int)> handler) {
    mouseEvents().mouseUp = std::move(handler);
}

void RectControl::setMouseEnterHandler(std::function<void()> handler) {
    mouseEvents().mouseEnter = std::move(handler);
}

void RectControl::setMouseExitHandler(std::function<void()> handler) { mouseEvents().mouseExit = std::move(handler); }

// Unlike raiseAction, the handler runs directly rather than through Application::runHandler.
void RectControl::raiseOpen() {
    if (open_) open_();
}

QWidget* RectControl::widget() const { return widget_.data(); }

void RectControl::raiseAction() {
    if (action_) Application::runHandler(action_);
}

MouseEventRelay& RectControl::mouseEvents() {
    // Made only when the first mouse handler is set, so controls without one install no event
    // filter; the relay is a child of the widget.
    if (!mouseEvents_) mouseEvents_ = new MouseEventRelay(widget_.data());
    return *mouseEvents_;
}

}  // namespace forgekit
