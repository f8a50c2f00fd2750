#pragma once

#include <QPointer>
#include <QPushButton>

#include <QMenu>

namespace cinebrook {

// A button that opens its menu under itself, 2 right of its left edge and 4 below its bottom
// edge, on a press of either button; highlighted while the menu is open. A disabled button
// opens nothing.
class ButtonForMenu : public QPushButton {
    Q_OBJECT

public:
    explicit ButtonForMenu(QWidget* parent = nullptr);

    void setButtonMenu(QMenu* menu) { menu_ = menu; }
    // The menu when enabled, none when disabled.
    QMenu* menuForEvent() const;
    // Where the menu opens, in global coordinates.
    QPoint menuLocation() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void popUpMenu();

    QPointer<QMenu> menu_;
};

}  // namespace cinebrook
