// The connection window with the real input managers behind its view, over a real write queue
// (no server: the messages are read back off the queue): where clicks land on the framebuffer,
// what the paste and Ctrl-Alt-Del commands queue, and when Ctrl-Alt-Del is offered.

#include "ConnectionWindowHarness.h"
#include "CountingBeeper.h"
#include "EventLoopWait.h"
#include "FilledPasteboard.h"
#include "MTQueue.h"
#include "MacEventManager.h"
#include "MouseEventManager.h"
#include "NetworkConnection.h"
#include "NotificationLog.h"
#include "NullEventManager.h"
#include "PCEventManager.h"
#include "QueuedMessages.h"
#include "SkiffScreen.h"
#include "ViewerNotifications.h"
#include "XTestInput.h"

#include <QAction>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using Command = SkiffWindow::Command;

// The X button number used for left clicks through XTest.
constexpr unsigned leftButton = 1;
// Type bytes of the messages read back off the write queue. Pointer messages are parsed as 6
// bytes, key messages as 8.
constexpr std::uint8_t pointerEventType = 5;
constexpr std::uint8_t keyEventType = 4;

// A queued pointer message decoded: button mask and framebuffer coordinates.
struct Pointer {
    int mask;
    int x;
    int y;
    bool operator==(const Pointer&) const = default;
};

// Lets gtest print a Pointer in failure output.
void PrintTo(const Pointer& pointer, std::ostream* stream) {
    *stream << "(mask " << pointer.mask << " at " << pointer.x << ", " << pointer.y << ")";
}

struct Key {
    bool down;
    std::uint32_t keysym;
    bool operator==(const Key&) const = default;
};

void PrintTo(const Key& key, std::ostream* stream) {
    *stream << (key.down ? "down " : "up ") << std::hex << key.keysym;
}

// Counts the key releases that reach a widget, to know when a typed chord has been handled.
class KeyReleaseCounter : public QObject {
public:
    // Counts only the releases that arrive after construction.
    explicit KeyReleaseCounter(QWidget& widget) { widget.installEventFilter(this); }
    int count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) ++count_;
        // Never consumes the event, so the view still handles the key.
        return false;
    }

private:
    int count_ = 0;
};

class ConnectionWindowInputTest : public testing::Test {
protected:
    static constexpr int framebufferWidth = 400;
    static constexpr int framebufferHeight = 300;

    // The framebuffer and the view's content are given the same size, so view pixels map one to
    // one onto framebuffer pixels.
    ConnectionWindowInputTest() {
        screen_->resizeToWidth(framebufferWidth, framebufferHeight, 4);
        harness_.emplace(ConnectionWindowHarness::Settings{.contentSize = {framebufferWidth, framebufferHeight}});
    }

    // The managers are locals of the test bodies and are already destroyed by now. Clearing the
    // view's delegate keeps it from calling into them.
    ~ConnectionWindowInputTest() override { harness_->view().setDelegate(nullptr); }

    SkiffOpenGLView& view() { return harness_->view(); }
    SkiffWindow& window() { return harness_->window(); }

    // Shows the window and then gives the view its input manager, as a connection does once the
    // handshake has named the server's type; returns once the manager knows the view's viewport,
    // which the next drawing pass announces.
    void start(NullEventManager& manager) {
        ASSERT_TRUE(harness_->showWithFocus());
        // The log exists before the delegate is set, so the resize announced by the next drawing
        // pass is not missed.
        NotificationLog resizes(QBXContextDidResizeNotification, &view().openGLContext());
        view().setDelegate(&manager);
        ASSERT_TRUE(platform::spinEventLoopUntil([&] { return resizes.count() > 0; }));
    }

    std::unique_ptr<MouseEventManager> mouseManager() {
        // The manager writes to the connection's queue. Its beeper and pasteboard are the
        // fixture's, so a paste takes pasteboard_'s text.
        auto manager = std::make_unique<MouseEventManager>(screen_, *connection_, view().openGLContext(), "Generic");
        manager->setBeeper(beeper_);
        manager->setPasteboard(pasteboard_);
        return manager;
    }

    void type(const std::vector<const char*>& xkbKeyNames) {
        std::vector<std::uint32_t> keys;
        // XKB key names are turned into key codes, then pressed together as one chord.
        for (const char* name : xkbKeyNames) keys.push_back(input_.keyCodeOf(name));
        input_.chord(keys);
    }

    // Everything queued so far, taken off the queue and kept.
    const std::vector<Message>& queued() {
        // Taking messages empties the write queue, so they are kept in queued_. Each call sees
        // everything queued since the last clear.
        for (Message& message : takeQueuedMessages(*connection_->writeQueue())) queued_.push_back(std::move(message));
        return queued_;
    }

    std::vector<Pointer> pointersQueued() {
        std::vector<Pointer> pointers;
        for (const Message& message : queued()) {
            // Bytes 1, 2-3 and 4-5 are read as mask, x and y, the coordinates big-endian. For
            // example, 5, 1, 0x01, 0x8f, 0x01, 0x2b gives mask 1 at (399, 299).
            if (message.size() == 6 && message[0] == pointerEventType)
                pointers.push_back({message[1], message[2] << 8 | message[3], message[4] << 8 | message[5]});
        }
        return pointers;
    }

    std::vector<Key> keysQueued() {
        std::vector<Key> keys;
        for (const Message& message : queued()) {
            if (message.size() == 8 && message[0] == keyEventType) {
                // The keysym is bytes 4-7, big-endian; any nonzero byte 1 means a press.
                const std::uint32_t keysym = std::uint32_t{message[4]} << 24 | std::uint32_t{message[5]} << 16 |
                                             std::uint32_t{message[6]} << 8 | message[7];
                keys.push_back({message[1] != 0, keysym});
            }
        }
        return keys;
    }

    // Clicks the view's pixel (x right, y down from its top-left corner) and gives the press
    // queued for it.
    std::optional<Pointer> clickAt(int x, int y) {
        const QPoint place = view().mapToGlobal(QPoint(x, y));
        input_.movePointer(place.x(), place.y());
        input_.clickButton(leftButton);
        std::optional<Pointer> press;
        // Keeps the last message with a nonzero mask and skips masks of 0. On a timeout press
        // stays empty, and the caller's comparison fails.
        platform::spinEventLoopUntil([&] {
            for (const Pointer& pointer : pointersQueued()) {
                if (pointer.mask != 0) press = pointer;
            }
            return press.has_value();
        });
        // Cleared so the next click starts without this one's messages.
        queued_.clear();
        return press;
    }

    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    // Used only for its write queue, which the tests read back.
    std::unique_ptr<NetworkConnection> connection_ = NetworkConnection::withHosts({"127.0.0.1"}, 5900);
    CountingBeeper beeper_;
    FilledPasteboard pasteboard_;
    platform::XTestInput input_;
    std::optional<ConnectionWindowHarness> harness_;
    std::vector<Message> queued_;
};

TEST_F(ConnectionWindowInputTest, CornerPixelsOfTheViewAreTheFramebuffersCornersAtOneToOne) {
    const std::unique_ptr<MouseEventManager> manager = mouseManager();
    start(*manager);
    // At one to one, view pixel (0, 0) is framebuffer (0, 0) and view pixel (399, 299) is
    // framebuffer (399, 299).
    EXPECT_EQ(clickAt(0, 0), (Pointer{1, 0, 0}));
    EXPECT_EQ(clickAt(framebufferWidth - 1, framebufferHeight - 1),
              (Pointer{1, framebufferWidth - 1, framebufferHeight - 1}));
}

TEST_F(ConnectionWindowInputTest, SuperVSendsTheClipboardAsTheServersCutText) {
    const std::unique_ptr<MouseEventManager> manager = mouseManager();
    pasteboard_.fill(u"abc");
    start(*manager);
    type({"LWIN", "AB04"});
    // The expected message: type byte, three zero bytes, the length 3 as four big-endian bytes,
    // then the text.
    const Message cutText{6, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c'};
    EXPECT_TRUE(platform::spinEventLoopUntil([&] {
        const std::vector<Message>& messages = queued();
        return std::find(messages.begin(), messages.end(), cutText) != messages.end();
    }));
}

// ---- Ctrl-Alt-Del, offered only to servers handled as PCs ------------------------------------

enum class ManagerKind { viewOnly, mac, pc };

struct CtrlAltDeleteCase {
    const char* name;
    ManagerKind kind;
    bool offered;
};

void PrintTo(const CtrlAltDeleteCase& ctrlAltDelete, std::ostream* stream) { *stream << ctrlAltDelete.name; }

class CtrlAltDeleteTest : public ConnectionWindowInputTest, public testing::WithParamInterface<CtrlAltDeleteCase> {
protected:
    // The Mac and PC managers get the same server type string, so between those two cases only the
    // class differs.
    std::unique_ptr<NullEventManager> manager(ManagerKind kind) {
        switch (kind) {
        case ManagerKind::viewOnly:
            return std::make_unique<NullEventManager>();
        case ManagerKind::mac:
            return withTestBeeper(
                std::make_unique<MacEventManager>(screen_, *connection_, view().openGLContext(), "Mac (Leopard)"));
        case ManagerKind::pc:
            return withTestBeeper(
                std::make_unique<PCEventManager>(screen_, *connection_, view().openGLContext(), "Mac (Leopard)"));
        }
        return nullptr;
    }

    template <typename Manager>
    std::unique_ptr<NullEventManager> withTestBeeper(std::unique_ptr<Manager> manager) {
        manager->setBeeper(beeper_);
        return manager;
    }
};

TEST_P(CtrlAltDeleteTest, OfferedOnlyWhenTheInputManagerCanSendIt) {
    const CtrlAltDeleteCase& ctrlAltDelete = GetParam();
    const std::unique_ptr<NullEventManager> inputManager = manager(ctrlAltDelete.kind);
    start(*inputManager);
    // Made after start, so only the chord's releases count. Two of them mean both keys are up and
    // have been handled.
    const KeyReleaseCounter releases(view());
    type({"LWIN", "DELE"});
    ASSERT_TRUE(platform::spinEventLoopUntil([&] { return releases.count() >= 2; }));
    EXPECT_EQ(window().action(Command::sendCtrlAltDelete).isEnabled(), ctrlAltDelete.offered);
    const std::vector<Key> keys = keysQueued();
    // These six key events must be queued next to each other and in this order; std::search finds
    // them anywhere among the queued keys.
    const std::vector<Key> salute{{true, 0xffe3},  {true, 0xffe9},  {true, 0xffff},
                                  {false, 0xffff}, {false, 0xffe9}, {false, 0xffe3}};
    const bool saluteQueued = std::search(keys.begin(), keys.end(), salute.begin(), salute.end()) != keys.end();
    EXPECT_EQ(saluteQueued, ctrlAltDelete.offered) << testing::PrintToString(keys);
}

// Only the PC case expects both the enabled command and the queued sequence.
INSTANTIATE_TEST_SUITE_P(Managers, CtrlAltDeleteTest,
                         testing::Values(CtrlAltDeleteCase{"ViewOnly", ManagerKind::viewOnly, false},
                                         CtrlAltDeleteCase{"Mac", ManagerKind::mac, false},
                                         CtrlAltDeleteCase{"PC", ManagerKind::pc, true}),
                         [](const testing::TestParamInfo<CtrlAltDeleteCase>& info) {
                             // Each instance is named after its case, for example
                             // CtrlAltDeleteTest/Managers/PC.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace teleskiff
