#pragma once

#include "InputEvent.h"

namespace teleskiff {

// The root of the input managers: answers every input operation of a connection window and does
// nothing. Windows of hosts set to view only keep one of these. Further operations live lower in
// the chain: paste() from MouseEventManager on, sendCtrlAltDelete() in PCEventManager alone;
// callers find them with dynamic_cast and skip a manager that lacks them.
class NullEventManager {
public:
    NullEventManager() = default;
    virtual ~NullEventManager() = default;
    NullEventManager(const NullEventManager&) = delete;
    NullEventManager& operator=(const NullEventManager&) = delete;

    // Releases on the server whatever this manager holds pressed, and forgets it.
    virtual void resetState() {}
    // Releases on the server whatever this manager holds pressed (before the window loses the
    // keyboard focus, or around a composed character); restoreState presses it again.
    virtual void saveState() {}
    virtual void restoreState() {}

    virtual void flagsChanged(const platform::InputEvent&) {}
    virtual void keyDown(const platform::InputEvent&) {}
    virtual void keyUp(const platform::InputEvent&) {}
    // Whether the manager claims a key equivalent for the server.
    virtual bool performKeyEquivalent(const platform::InputEvent&) { return false; }
    virtual void sendMouseEvent(const platform::InputEvent&) {}
    virtual void mouseMoved(const platform::InputEvent&) {}
    virtual void mouseDragged(const platform::InputEvent&) {}
    virtual void mouseUp(const platform::InputEvent&) {}
    virtual void mouseDown(const platform::InputEvent&) {}

    // The object that made the manager (the connection controller); not owned, and never used
    // by the managers themselves.
    void setDelegate(void* delegate) { delegate_ = delegate; }
    void* delegate() const { return delegate_; }

private:
    void* delegate_ = nullptr;
};

}  // namespace teleskiff
