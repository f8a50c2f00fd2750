#pragma once

#include "InputEvent.h"
#include "NotificationCenter.h"
#include "NullEventManager.h"
#include "ObserverRegistration.h"
#include "RectangleValue.h"
#include "SkiffScreen.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace teleskiff {

class Beeper;
class MTQueue;
class NetworkConnection;
class Pasteboard;
class SkiffOpenGLContext;

// Turns the mouse, the wheel and pasted text of a connection window into PointerEvent and
// ClientCutText messages on the connection's write queue, mapping view positions onto the
// framebuffer by the viewport's scale or the smart zoom's area. The write queue's length is the
// only back-pressure. The held-button record is shared with the thread that closes the
// connection, which releases a held button; one lock guards it together with each push.
class MouseEventManager : public NullEventManager {
public:
    // Above this many queued messages, moves and drags are dropped.
    static constexpr std::uint32_t queueLengthDroppingMoves = 32;
    // Above this many, any other pointer event that is not forced is refused with a beep.
    static constexpr std::uint32_t queueLengthRefusingEvents = 39;

    // Button-mask values.
    static constexpr std::uint8_t wheelUpMask = 8;
    static constexpr std::uint8_t wheelDownMask = 16;

    // `osType` is the server type the handshake reported ("Mac (Tiger)" swaps the right and
    // middle buttons). The screen, the transport and the context outlive the manager.
    MouseEventManager(std::shared_ptr<SkiffScreen> screen, NetworkConnection& connection,
                      SkiffOpenGLContext& context, std::string osType);
    ~MouseEventManager() override;

    // Release a held button: at (10, 10), or where it was pressed (0 becoming 10).
    void resetState() override;
    void saveState() override;
    void sendMouseEvent(const platform::InputEvent& event) override;
    void mouseMoved(const platform::InputEvent& event) override { sendMouseEvent(event); }
    void mouseDragged(const platform::InputEvent& event) override { sendMouseEvent(event); }
    void mouseUp(const platform::InputEvent& event) override { sendMouseEvent(event); }
    void mouseDown(const platform::InputEvent& event) override { sendMouseEvent(event); }

    // Sends the pasteboard's plain text as the server's cut text, in lossy ISO Latin-1.
    virtual void paste();
    // Managers with a keyboard send a KeyEvent; this one has none and only logs.
    virtual void sendKeyWithNumber(std::uint32_t keysym, bool down, bool forSure);

    // Queues one PointerEvent at a framebuffer position; a forced one is never refused.
    void sendMouseEventWithPosition(std::uint16_t x, std::uint16_t y, std::uint8_t buttonMask, bool forSure);

    // The framebuffer, the view's context and the smart zoom changed; each handler runs on the
    // main thread, moving there first (and waiting) when posted elsewhere.
    void screenDidChangeSize(const platform::Notification& notification);
    void contextDidChangeSize(const platform::Notification& notification);
    void zoomRectangleDidChange(const platform::Notification& notification);

    // The desktop's bell and clipboard unless told otherwise; both must outlive the manager.
    void setBeeper(Beeper& beeper) { beeper_ = &beeper; }
    void setPasteboard(Pasteboard& pasteboard) { pasteboard_ = &pasteboard; }

protected:
    // Guards the held-button record and, in the managers below, the modifier record, each with
    // the push that goes with it. Recursive: releases call the queueing they share with events.
    std::recursive_mutex& inputStateLock() { return inputStateLock_; }
    MTQueue& writeQueue() { return *writeQueue_; }
    Beeper& beeper() { return *beeper_; }
    SkiffOpenGLContext& openGLContext() { return context_; }
    // The managers below stop the notifications before their own state goes.
    void stopObserving();

private:
    struct Point {
        float x = 0;
        float y = 0;
    };

    std::uint8_t buttonMaskFor(const platform::InputEvent& event);
    std::uint8_t leftButtonMask(std::uint32_t modifierFlags) const;
    void sendWheel(float deltaY, std::uint16_t x, std::uint16_t y);

    std::recursive_mutex inputStateLock_;
    std::shared_ptr<SkiffScreen> screenObject_;
    SkiffOpenGLContext& context_;
    std::shared_ptr<MTQueue> writeQueue_;
    const std::string serverOsType_;
    Beeper* beeper_;
    Pasteboard* pasteboard_;

    SkiffScreen::Size screensize_{};
    RectangleValue viewport_;
    std::uint16_t lastPositionX_ = 0;
    std::uint16_t lastPositionY_ = 0;
    std::uint8_t lastButtonState_ = 0;  // non-zero: a button is held on the server
    std::uint32_t connectedhardwarebuttonmask_ = 0;
    std::uint8_t left_ = 1;
    std::uint8_t right_ = 4;
    std::uint8_t middle_ = 2;
    std::uint32_t haszoom_ = 0;
    Point ew_;  // zoom area's origin in the view, y from the top
    Point zoomorigin_;  // the framebuffer pixel shown there

    // Last, so that they go first.
    std::vector<platform::ObserverRegistration> observers_;
};

}  // namespace teleskiff
