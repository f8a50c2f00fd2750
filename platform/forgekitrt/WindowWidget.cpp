/*
 * Backs a Window with a Qt widget whose vertical layout holds an optional menu bar above a content
 * widget. The close box, activation changes and the Return key are passed back to the owning
 * Window.
 */
#include "WindowWidget.h"

#include "Application.h"
#include "Window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace forgekit {

WindowWidget::WindowWidget(Window& owner)
    : owner_(owner), layout_(new QVBoxLayout(this)), content_(new QWidget(this)) {
    // Zero margins and spacing put the content widget flush against the window's edges and the
    // menu bar.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(content_);
}

QWidget* WindowWidget::content() const { return content_; }

void WindowWidget::setMenuBar(QMenuBar* menuBar) {
    menuBar_ = menuBar;
    layout_->setMenuBar(menuBar);
}

QMenuBar* WindowWidget::menuBar() const { return menuBar_; }

void WindowWidget::setFixedToContent(bool fixed) {
    layout_->setSizeConstraint(fixed ? QLayout::SetFixedSize : QLayout::SetDefaultConstraint);
}

// The Window decides whether and how it closes.
void WindowWidget::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from hiding the widget itself; the owner's close runs inside
    // Application::runHandler instead.
    event->ignore();
    Application::runHandler([this] { owner_.close(); });
}

void WindowWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) owner_.becameActive();
    QWidget::changeEvent(event);
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The first enabled, visible default button among the content's descendants is clicked and
        // takes the key; otherwise QWidget handles it.
        for (QPushButton* button : content_->findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isEnabled() && button->isVisible()) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace forgekit
