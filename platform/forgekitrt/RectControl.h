#pragma once

#include "MouseCursor.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace forgekit {

class MouseEventRelay;

// What every control of a window has: a name, a place in the window's content, a tab index,
// enabled state, a help tag (tooltip), its font, the mouse cursor over it, and its events.
// The control's widget belongs to the window once the window adds it.
class RectControl {
public:
    virtual ~RectControl();
    RectControl(const RectControl&) = delete;
    RectControl& operator=(const RectControl&) = delete;

    const QString& name() const;

    // Pixels from the top left corner of the window's content.
    void setBounds(int left, int top, int width, int height);
    int left() const;
    int top() const;
    int width() const;
    int height() const;

    bool enabled() const;
    void setEnabled(bool enabled);

    QString helpTag() const;
    void setHelpTag(const QString& helpTag);

    // The keyboard focus moves through a window's controls that are tab stops by rising
    // index.
    int tabIndex() const;
    void setTabIndex(int index);
    bool tabStop() const;
    void setTabStop(bool tabStop);

    // In points; 0 is the system's size. Only the system font is offered.
    void setTextSize(int points);
    bool bold() const;
    void setBold(bool bold);

    MouseCursor mouseCursor() const;
    void setMouseCursor(MouseCursor cursor);

    // Event handlers; each event is raised only once a handler is set.
    void setOpenHandler(std::function<void()> handler);
    void setActionHandler(std::function<void()> handler);
    void setMouseDownHandler(std::function<bool(int x, int y)> handler);
    void setMouseUpHandler(std::function<void(int x, int y)> handler);
    void setMouseEnterHandler(std::function<void()> handler);
    void setMouseExitHandler(std::function<void()> handler);

    // Raised by the window once all its controls exist.
    void raiseOpen();

    QWidget* widget() const;

protected:
    RectControl(const QString& name, QWidget* widget);
    // For subclasses whose widget reports a user's action.
    void raiseAction();

private:
    MouseEventRelay& mouseEvents();

    QString name_;
    QPointer<QWidget> widget_;
    MouseEventRelay* mouseEvents_ = nullptr;
    int tabIndex_ = 0;
    bool tabStop_ = true;
    MouseCursor mouseCursor_ = MouseCursor::StandardPointer;
    std::function<void()> open_;
    std::function<void()> action_;
};

}  // namespace forgekit
