#pragma once

#include <QPointer>
#include <QPushButton>

#include <QMenu>

namespace cinebrook {

// A button whose left click sends its action and whose right click opens its menu at the
// pointer, highlighted while the menu is open. A disabled button does neither.
class ButtonForContextMenu : public QPushButton {
    Q_OBJECT

public:
    explicit ButtonForContextMenu(QWidget* parent = nullptr);

    void setButtonMenu(QMenu* menu) { menu_ = menu; }
    // The menu when enabled, none when disabled.
    QMenu* menuForEvent() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<QMenu> menu_;
};

}  // namespace cinebrook
