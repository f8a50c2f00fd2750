#pragma once

#include "InputEvent.h"
#include "InputEventAdapter.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace platform {

// A plain widget that hands its key, mouse and wheel events to an adapter, as a view does,
// and keeps what comes out, or gives it to a listener.
class RecordingView : public QWidget {
public:
    using Listener = std::function<void(const InputEvent&)>;

    RecordingView();

    // Shows the view at the screen's top left and gives it the keyboard focus; false when the
    // X server has not given it the focus in time.
    bool showWithFocus(int width, int height);

    const std::vector<InputEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    void setListener(Listener listener) { listener_ = std::move(listener); }
    InputEventAdapter& adapter() { return adapter_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void keep(const std::optional<InputEvent>& event);

    InputEventAdapter adapter_;
    std::vector<InputEvent> events_;
    Listener listener_;
};

}  // namespace platform
