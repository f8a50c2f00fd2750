// The keyboard managers over a real write queue, fed events as the adapter makes them; no X
// display, so local interpretation finds no keyboard layout here.

#include "CountingBeeper.h"
#include "FilledPasteboard.h"
#include "FixedViewportContext.h"
#include "InputEvent.h"
#include "KeyRecorder.h"
#include "KeyboardEventManager.h"
#include "LogCapture.h"
#include "MTQueue.h"
#include "MacEventManager.h"
#include "NetworkConnection.h"
#include "NotificationCenter.h"
#include "ObserverRegistration.h"
#include "PCEventManager.h"
#include "QueuedMessages.h"
#include "SkiffScreen.h"
#include "ViewerNotifications.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace teleskiff {
namespace {

using platform::InputEvent;
using Type = InputEvent::Type;

// Short names for the event's modifier masks; the tests pass flagsChanged events the whole set
// held after a change, not just the bit of the key that moved.
constexpr std::uint32_t capsLock = InputEvent::capsLockMask;
constexpr std::uint32_t shift = InputEvent::shiftMask;
constexpr std::uint32_t control = InputEvent::controlMask;
constexpr std::uint32_t option = InputEvent::optionMask;
constexpr std::uint32_t command = InputEvent::commandMask;

// Mac key codes.
constexpr std::uint16_t aKey = 0, cKey = 8, eKey = 14, oneKey = 18, equalsKey = 24, zeroKey = 29, lKey = 37,
                        returnKey = 36, rightCommandKey = 54, leftCommandKey = 55, leftShiftKey = 56,
                        capsLockKey = 57, leftOptionKey = 58, leftControlKey = 59, rightShiftKey = 60,
                        rightOptionKey = 61, rightControlKey = 62, fnKey = 63, yenKey = 93, f1Key = 122,
                        leftArrowKey = 123;

// A modifier change as the adapter reports it: keyCode names the key that moved and modifierFlags
// every modifier still down afterwards, so a release is the same key with its bit cleared.
InputEvent flags(std::uint16_t keyCode, std::uint32_t modifierFlags) {
    InputEvent event;
    event.type = Type::flagsChanged;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    return event;
}

// A key event typed keyDown, which the tests also hand to keyUp; characters is what was typed with
// the modifiers applied and charactersIgnoringModifiers what was typed without them, as in
// Option+E giving ´ and e.
InputEvent key(std::uint16_t keyCode, std::uint32_t modifierFlags = 0, std::u16string characters = {},
               std::u16string charactersIgnoringModifiers = {}) {
    InputEvent event;
    event.type = Type::keyDown;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    event.characters = std::move(characters);
    event.charactersIgnoringModifiers = std::move(charactersIgnoringModifiers);
    return event;
}

// Which manager a test builds: MacEventManager or PCEventManager.
enum class Server { mac, pc };

// Prints the server in failure messages, as in the per-server loop of ModifierKeysymTest.
void PrintTo(Server server, std::ostream* stream) { *stream << (server == Server::mac ? "Mac" : "PC"); }

class KeyboardEventManagerTest : public testing::Test {
protected:
    // Gives the screen the same 640 by 480 size as the fixed viewport, before any manager takes
    // it.
    KeyboardEventManagerTest() { screen_->resizeToWidth(640, 480, 4); }

    // Builds either manager behind the base interface so one test body covers both servers; each
    // gets the counting beeper and the filled pasteboard, so beeps and pasted text are the test's
    // own.
    std::unique_ptr<KeyboardEventManager> makeManager(Server server) {
        std::unique_ptr<KeyboardEventManager> manager;
        if (server == Server::mac) {
            manager = std::make_unique<MacEventManager>(screen_, *connection_, context_, "Mac (Leopard)");
        } else {
            manager = std::make_unique<PCEventManager>(screen_, *connection_, context_, "Generic");
        }
        manager->setBeeper(beeper_);
        manager->setPasteboard(pasteboard_);
        return manager;
    }

    // The concrete PC manager, for calls only it offers, such as localKeyInterpretation and
    // sendCtrlAltDelete; it gets the beeper but no test pasteboard.
    std::unique_ptr<PCEventManager> makePCManager() {
        auto manager = std::make_unique<PCEventManager>(screen_, *connection_, context_, "Generic");
        manager->setBeeper(beeper_);
        return manager;
    }

    MTQueue& queue() { return *connection_->writeQueue(); }
    // Takes every message off the queue and decodes it, so each call sees only what came since the
    // last one; a bare call discards keys sent while setting up.
    std::vector<Key> keysSent() { return takeQueuedKeys(queue()); }

    // Pushes one-byte placeholder messages to bring the queue to a given length; they are not
    // KeyEvents, so keysSent would reject them and they must be dropped first.
    void fillQueue(int count) {
        for (int index = 0; index < count; ++index) queue().push(Message{0xee});
    }

    // The KeyEvents behind the test's own filling.
    std::vector<Key> keysSentAfterFilling(int filled) {
        // Relies on the queue giving messages back in order, so the first filled ones are the
        // placeholders; there must be at least that many.
        std::vector<Message> messages = takeQueuedMessages(queue());
        messages.erase(messages.begin(), messages.begin() + filled);
        // Puts the rest back so keysSent can decode them with its usual checks.
        for (const Message& message : messages) queue().push(message);
        return keysSent();
    }

    // Right Super pressed and released with nothing else held.
    static void tapRightCommand(KeyboardEventManager& manager) {
        // The Command bit set and then cleared with no other bit, as the right Super key alone
        // gives.
        manager.flagsChanged(flags(rightCommandKey, command));
        manager.flagsChanged(flags(rightCommandKey, 0));
    }

    std::shared_ptr<SkiffScreen> screen_ = std::make_shared<SkiffScreen>();
    // Port 5900 on the loopback host; the tests read only its write queue.
    std::unique_ptr<NetworkConnection> connection_ = NetworkConnection::withHosts({"127.0.0.1"}, 5900);
    FixedViewportContext context_{{0, 0, 640, 480}};
    CountingBeeper beeper_;
    FilledPasteboard pasteboard_;
};

// ---- the modifier record --------------------------------------------------------------------------

class ModifierRecordTest : public KeyboardEventManagerTest, public testing::WithParamInterface<Server> {};

TEST_P(ModifierRecordTest, LeftShiftIsPressedAndReleasedForSure) {
    auto manager = makeManager(GetParam());
    fillQueue(60);
    // Sixty queued is past the point where ordinary keys are refused (see the fifty and
    // forty-eight cases below), yet both Shift messages go in: type 4, the down flag, two zero
    // bytes, then keysym 0xffe1 big-endian.
    manager->flagsChanged(flags(leftShiftKey, shift));
    manager->flagsChanged(flags(leftShiftKey, 0));
    std::vector<Message> messages = takeQueuedMessages(queue());
    messages.erase(messages.begin(), messages.begin() + 60);
    EXPECT_EQ(messages, (std::vector<Message>{{4, 1, 0, 0, 0, 0, 0xff, 0xe1}, {4, 0, 0, 0, 0, 0, 0xff, 0xe1}}));
    EXPECT_EQ(beeper_.beeps(), 0);
}

TEST_P(ModifierRecordTest, EventWithKeyCodeZeroChangesNothing) {
    auto manager = makeManager(GetParam());
    // aKey is key code 0, which the manager ignores for modifiers: no key goes out and the Shift
    // bit is not recorded.
    manager->flagsChanged(flags(aKey, shift));
    EXPECT_TRUE(keysSent().empty());
    EXPECT_EQ(manager->remotemodifiermask(), 0u);
    // Had the ignored event recorded Shift, this one would change nothing and send nothing; the
    // press proves the record stayed empty.
    manager->flagsChanged(flags(leftShiftKey, shift));
    EXPECT_EQ(keysSent(), std::vector<Key>{down(0xffe1)});
}

TEST_P(ModifierRecordTest, SaveAndRestoreReleaseAndPressInBitOrderKeepingTheRecord) {
    auto manager = makeManager(GetParam());
    manager->flagsChanged(flags(leftControlKey, control));
    manager->flagsChanged(flags(leftShiftKey, control | shift));
    keysSent();

    // Saving releases held keys in bit order, Shift's before Control's, and restoring presses them
    // again in the same order; the record survives both, so the later Shift release still sends
    // its up.
    manager->saveState();
    manager->restoreState();
    manager->flagsChanged(flags(leftShiftKey, control));

    EXPECT_EQ(keysSent(), (std::vector<Key>{up(0xffe1), up(0xffe3), down(0xffe1), down(0xffe3), up(0xffe1)}));
}

TEST_P(ModifierRecordTest, ResetStateReleasesAndForgetsSoTheLocalReleaseSendsNothing) {
    auto manager = makeManager(GetParam());
    manager->flagsChanged(flags(leftControlKey, control));
    // Releases Control on the server and clears the record, so the local release that follows
    // finds nothing to send.
    manager->resetState();
    manager->flagsChanged(flags(leftControlKey, 0));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0xffe3), up(0xffe3)}));
}

TEST_P(ModifierRecordTest, ClosingConnectionReleasesHeldModifiers) {
    auto manager = makeManager(GetParam());
    manager->flagsChanged(flags(rightShiftKey, shift));
    // The will-close notification, posted with this connection as its object, makes the manager
    // release the right Shift it still holds.
    platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose,
                                                       connection_.get());
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0xffe2), up(0xffe2)}));
}

// The closing thread releases while the main thread presses and releases Shift: every press is
// followed by exactly one release, whichever thread sends it (ThreadSanitizer watches the record).
TEST_P(ModifierRecordTest, ClosingConnectionOnAnotherThreadDuringModifierChanges) {
    auto manager = makeManager(GetParam());
    std::atomic<bool> typing{true};
    // Posts will-close in a tight loop while the main thread types, so releases race with presses.
    std::thread closer([&] {
        while (typing) {
            platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose,
                                                               connection_.get());
        }
    });
    std::vector<Key> sent;
    for (int press = 0; press < 2000; ++press) {
        manager->flagsChanged(flags(leftShiftKey, shift));
        manager->flagsChanged(flags(leftShiftKey, 0));
        // Drains every tenth round, appending in queue order, so the collected list keeps the
        // sequence both threads produced.
        if (press % 10 == 0) {
            const std::vector<Key> some = keysSent();
            sent.insert(sent.end(), some.begin(), some.end());
        }
    }
    typing = false;
    closer.join();
    // One more press and a last close after the thread has stopped, so the sequence ends on a
    // release whatever state the race left.
    manager->flagsChanged(flags(leftShiftKey, shift));
    platform::NotificationCenter::defaultCenter().post(QBXConnectionNotificationConnectionWillClose,
                                                       connection_.get());
    const std::vector<Key> rest = keysSent();
    sent.insert(sent.end(), rest.begin(), rest.end());

    ASSERT_GE(sent.size(), 2u);
    // Strict alternation: an extra release from the closer, or a missed one, shifts every later
    // pair and fails at its index.
    for (std::size_t index = 0; index < sent.size(); ++index) {
        ASSERT_EQ(sent[index], (index % 2 == 0 ? down(0xffe1) : up(0xffe1))) << index;
    }
    EXPECT_EQ(sent.back(), up(0xffe1));
}

TEST_P(ModifierRecordTest, NumericPadBitAloneSendsNothingButIsRecorded) {
    auto manager = makeManager(GetParam());
    // The arrow key reports the numeric-pad bit; it has no keysym to send but goes into the remote
    // mask.
    manager->flagsChanged(flags(leftArrowKey, InputEvent::numericPadMask));
    EXPECT_TRUE(keysSent().empty());
    EXPECT_EQ(manager->remotemodifiermask(), InputEvent::numericPadMask);
}

TEST_P(ModifierRecordTest, TwoBitsInOneEventReleaseWhatWasPressedForEachInBitOrder) {
    auto manager = makeManager(GetParam());
    manager->flagsChanged(flags(leftShiftKey, shift));
    // Right Control's event carries Shift too, which is already held and so sends nothing new; the
    // single event clearing both bits then releases left Shift and right Control, the keys
    // actually pressed, Shift's bit first.
    manager->flagsChanged(flags(rightControlKey, shift | control));
    manager->flagsChanged(flags(leftShiftKey, 0));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0xffe1), down(0xffe4), up(0xffe1), up(0xffe4)}));
}

TEST_P(ModifierRecordTest, FullQueueRefusesOrdinaryKeysWithABeepButNotModifiers) {
    platform::LogCapture log;
    auto manager = makeManager(GetParam());
    // Fifty queued: Return's press and release are both refused, each with a beep and the log
    // line, while Shift still goes in.
    fillQueue(50);
    manager->keyDown(key(returnKey));
    manager->flagsChanged(flags(leftShiftKey, shift));
    EXPECT_EQ(keysSentAfterFilling(50), std::vector<Key>{down(0xffe1)});
    EXPECT_EQ(beeper_.beeps(), 2);  // the press and the release
    EXPECT_TRUE(log.containsText("KeyboardEventManager::sendKeyWithNumber Can't send character due to keyquey is full"));
}

TEST_P(ModifierRecordTest, OrdinaryKeyGoesInWithFortyNineQueued) {
    auto manager = makeManager(GetParam());
    // Forty-eight queued: the press goes in with 48 ahead of it and the release with 49; since
    // fifty is refused above, the limit falls at fifty.
    fillQueue(48);
    manager->keyDown(key(returnKey));
    EXPECT_EQ(keysSentAfterFilling(48), (std::vector<Key>{down(0xff0d), up(0xff0d)}));
    EXPECT_EQ(beeper_.beeps(), 0);
}

TEST_P(ModifierRecordTest, ModifierBitsBeyondTheKnownOnesHaveNoKey) {
    platform::LogCapture log;
    auto manager = makeManager(GetParam());
    // Bits 21 to 23 yield the 0xffffff no-key value silently; bit 24 yields the same but is logged
    // as unknown.
    for (const std::uint8_t bit : {21, 22, 23}) EXPECT_EQ(manager->modifierEvent(flags(leftShiftKey, 0), bit), 0xffffffu);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(manager->modifierEvent(flags(leftShiftKey, 0), 24), 0xffffffu);
    EXPECT_TRUE(log.contains("Unkown modifier flag: 24"));
}

// ---- Super and the window's shortcuts ---------------------------------------------------------------

// The window's shortcuts take their keys before the manager sees them; Super, held for them,
// must not reach the server on its own.
TEST_P(ModifierRecordTest, SuperPressedAndReleasedAloneSendsNothing) {
    auto manager = makeManager(GetParam());
    // Super is held back while the window's shortcuts may want it; pressed and released alone, it
    // leaves neither a message nor a bit in the remote mask.
    manager->flagsChanged(flags(leftCommandKey, command));
    manager->flagsChanged(flags(leftCommandKey, 0));
    EXPECT_TRUE(keysSent().empty());
    EXPECT_EQ(manager->remotemodifiermask(), 0u);
}

TEST_P(ModifierRecordTest, SuperGoesToTheServerWithTheFirstKeyThatDoes) {
    auto manager = makeManager(GetParam());
    // Super's keysym differs by server, 0xffe9 for Mac and 0xffe7 for PC, matching the Command
    // rows of the keysym table below.
    const std::uint32_t superKeysym = GetParam() == Server::mac ? 0xffe9 : 0xffe7;
    manager->flagsChanged(flags(leftCommandKey, command));
    // The held-back Super is already in the remote mask even though nothing was sent.
    EXPECT_EQ(manager->remotemodifiermask(), command);
    // The first key sends Super down ahead of it; the second finds Super already sent and adds
    // only its own press and release; the local release sends Super up.
    manager->keyDown(key(aKey, command, u"a", u"a"));
    manager->keyDown(key(aKey, command, u"a", u"a"));
    manager->flagsChanged(flags(leftCommandKey, 0));
    EXPECT_EQ(keysSent(),
              (std::vector<Key>{down(superKeysym), down(0x61), up(0x61), down(0x61), up(0x61), up(superKeysym)}));
}

TEST_P(ModifierRecordTest, SuperGoesToTheServerWithAButtonPress) {
    auto manager = makeManager(GetParam());
    manager->flagsChanged(flags(leftCommandKey, command));
    InputEvent click;
    click.type = Type::leftMouseDown;
    click.modifierFlags = command;
    click.locationX = 10;
    click.locationY = 10;
    // A button press also flushes the held-back Super: its KeyEvent comes first, then the
    // PointerEvent, type 5, and nothing else.
    manager->sendMouseEvent(click);
    const std::vector<Message> messages = takeQueuedMessages(queue());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], (Message{4, 1, 0, 0, 0, 0, 0xff, GetParam() == Server::mac ? std::uint8_t{0xe9} : std::uint8_t{0xe7}}));
    EXPECT_EQ(messages[1].at(0), 5);  // the PointerEvent after it
}

TEST_P(ModifierRecordTest, InvasiveWindowSendsSuperAtOnce) {
    auto manager = makeManager(GetParam());
    // Without holding back, Super goes out as it moves, like any other modifier.
    manager->setHoldsBackCommand(false);
    const std::uint32_t superKeysym = GetParam() == Server::mac ? 0xffe9 : 0xffe7;
    manager->flagsChanged(flags(leftCommandKey, command));
    manager->flagsChanged(flags(leftCommandKey, 0));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(superKeysym), up(superKeysym)}));
}

// The switch is the viewer's own, in an invasive window too.
TEST_P(ModifierRecordTest, PCRightSuperTogglesWithoutReachingTheServer) {
    auto manager = makePCManager();
    // The parameter only chooses whether Super is held back, so the right-Super switch is tested
    // both ways on a PC manager; neither way sends anything.
    manager->setHoldsBackCommand(GetParam() == Server::mac);
    tapRightCommand(*manager);
    EXPECT_TRUE(keysSent().empty());
    EXPECT_TRUE(manager->localKeyInterpretation());
}

INSTANTIATE_TEST_SUITE_P(Servers, ModifierRecordTest, testing::Values(Server::mac, Server::pc),
                         [](const testing::TestParamInfo<Server>& info) {
                             return std::string(info.param == Server::mac ? "Mac" : "PC");
                         });

// One modifier key with the flag its event carries and the keysym each server expects; Option and
// Command swap their keysyms between Mac and PC.
struct ModifierKeysymCase {
    const char* name;
    std::uint16_t keyCode;
    std::uint32_t flag;
    std::uint32_t macKeysym;
    std::uint32_t pcKeysym;
};

void PrintTo(const ModifierKeysymCase& value, std::ostream* stream) { *stream << value.name; }

class ModifierKeysymTest : public KeyboardEventManagerTest, public testing::WithParamInterface<ModifierKeysymCase> {};

// The modifier goes with a key (Super waits for one).
TEST_P(ModifierKeysymTest, EachModifierKeyHasItsKeysymPerServer) {
    for (const Server server : {Server::mac, Server::pc}) {
        auto manager = makeManager(server);
        manager->flagsChanged(flags(GetParam().keyCode, GetParam().flag));
        // Return comes with the flag so a held-back Super is sent before it, giving every row the
        // same three keys.
        manager->keyDown(key(returnKey, GetParam().flag));
        const std::uint32_t expected = server == Server::mac ? GetParam().macKeysym : GetParam().pcKeysym;
        EXPECT_EQ(keysSent(), (std::vector<Key>{down(expected), down(0xff0d), up(0xff0d)}))
            << testing::PrintToString(server);
        // Destroying the manager and draining afterwards keeps whatever it sends on the way out
        // from the next server's check.
        manager.reset();
        keysSent();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ModifierKeysymTest,
    testing::Values(ModifierKeysymCase{"LeftOption", leftOptionKey, option, 0xffe7, 0xffe9},
                    ModifierKeysymCase{"RightOption", rightOptionKey, option, 0xffe8, 0xffea},
                    ModifierKeysymCase{"LeftCommand", leftCommandKey, command, 0xffe9, 0xffe7},
                    ModifierKeysymCase{"RightCommand", rightCommandKey, command, 0xffea, 0xffe8},
                    ModifierKeysymCase{"LeftControl", leftControlKey, control, 0xffe3, 0xffe3},
                    ModifierKeysymCase{"RightControl", rightControlKey, control, 0xffe4, 0xffe4},
                    ModifierKeysymCase{"LeftShift", leftShiftKey, shift, 0xffe1, 0xffe1},
                    ModifierKeysymCase{"RightShift", rightShiftKey, shift, 0xffe2, 0xffe2},
                    ModifierKeysymCase{"CapsLock", capsLockKey, capsLock, 0xffe5, 0xffe5}),
    [](const testing::TestParamInfo<ModifierKeysymCase>& info) { return std::string(info.param.name); });

// ---- servers handled as Macs ---------------------------------------------------------------------

struct MacKeyCase {
    const char* name;
    std::vector<InputEvent> modifiers;  // flags-changed events before the key
    std::uint16_t keyCode;
    std::uint32_t keysym;
};

void PrintTo(const MacKeyCase& value, std::ostream* stream) { *stream << value.name; }

class MacKeyTest : public KeyboardEventManagerTest, public testing::WithParamInterface<MacKeyCase> {};

TEST_P(MacKeyTest, KeyDownPressesAndReleasesTheTablesKeysym) {
    auto manager = makeManager(Server::mac);
    // Keeps the flags of the last modifier event, which hold the whole set, for the key event's
    // own flags.
    std::uint32_t held = 0;
    for (const InputEvent& modifier : GetParam().modifiers) {
        manager->flagsChanged(modifier);
        held = modifier.modifierFlags;
    }
    // Drops the modifiers' own presses.
    keysSent();
    manager->keyDown(key(GetParam().keyCode, held));
    manager->keyUp(key(GetParam().keyCode, held));
    // A held-back Super goes along with the key; only the key's own keysym counts here.
    std::vector<Key> sent = keysSent();
    // 0xffe1 through 0xffee spans the modifier keysyms, from Shift to Super and beyond.
    std::erase_if(sent, [](const Key& sentKey) { return sentKey.keysym >= 0xffe1 && sentKey.keysym <= 0xffee; });
    EXPECT_EQ(sent, (std::vector<Key>{down(GetParam().keysym), up(GetParam().keysym)}));
}

// Shift+A gives 0x41 but the lowercase letter with Command also held, Caps Lock alone leaves 0x61,
// Shift with Option turns = into 0x2b but with Control leaves 0x3d, and Shift+1 stays 0x31 while
// Shift+0 gives 0x29.
INSTANTIATE_TEST_SUITE_P(
    Keys, MacKeyTest,
    testing::Values(MacKeyCase{"A", {}, aKey, 0x61},
                    MacKeyCase{"ShiftA", {flags(leftShiftKey, shift)}, aKey, 0x41},
                    MacKeyCase{"ShiftCommandA", {flags(leftShiftKey, shift), flags(leftCommandKey, shift | command)}, aKey, 0x61},
                    MacKeyCase{"ShiftControlEquals", {flags(leftShiftKey, shift), flags(leftControlKey, shift | control)}, equalsKey, 0x3d},
                    MacKeyCase{"CapsLockA", {flags(capsLockKey, capsLock)}, aKey, 0x61},
                    MacKeyCase{"ShiftOptionEquals", {flags(leftShiftKey, shift), flags(leftOptionKey, shift | option)}, equalsKey, 0x2b},
                    MacKeyCase{"ShiftOne", {flags(rightShiftKey, shift)}, oneKey, 0x31},
                    MacKeyCase{"ShiftZero", {flags(rightShiftKey, shift)}, zeroKey, 0x29},
                    MacKeyCase{"Return", {}, returnKey, 0xff0d},
                    MacKeyCase{"F1", {}, f1Key, 0xffbe}),
    [](const testing::TestParamInfo<MacKeyCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardEventManagerTest, MacServerGetsEveryRepeatAsAPressAndRelease) {
    auto manager = makeManager(Server::mac);
    InputEvent repeat = key(lKey);
    repeat.isARepeat = true;
    // Each keyDown, repeat or not, sends its own press and release, and keyUp adds nothing.
    manager->keyDown(key(lKey));
    manager->keyDown(repeat);
    manager->keyUp(key(lKey));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0x6c), up(0x6c), down(0x6c), up(0x6c)}));
}

TEST_F(KeyboardEventManagerTest, MacServerLogsAKeyOutsideItsTablesAndSendsNothing) {
    platform::LogCapture log;
    auto manager = makeManager(Server::mac);
    // The yen key (0x5d) and 0xff are outside the Mac tables: each is logged by its hex code and
    // nothing goes out.
    manager->keyDown(key(yenKey));
    manager->keyDown(key(0xFF));
    EXPECT_TRUE(keysSent().empty());
    EXPECT_TRUE(log.contains("MacEventManager - unknown key: 5d"));
    EXPECT_TRUE(log.contains("MacEventManager - unknown key: ff"));
}

TEST_F(KeyboardEventManagerTest, MacServerIgnoresTheFunctionKeySilently) {
    platform::LogCapture log;
    auto manager = makeManager(Server::mac);
    // fn's flag change neither sends nor logs anything.
    manager->flagsChanged(flags(fnKey, InputEvent::functionMask));
    manager->flagsChanged(flags(fnKey, 0));
    EXPECT_TRUE(keysSent().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(KeyboardEventManagerTest, MacServerGetsNoPastedText) {
    platform::LogCapture log;
    auto manager = makeManager(Server::mac);
    pasteboard_.fill(u"abc");
    // Paste is refused on a Mac server even with text on the pasteboard, with a log line and no
    // message.
    manager->paste();
    EXPECT_TRUE(takeQueuedMessages(queue()).empty());
    EXPECT_TRUE(log.containsText("MacEventManager::paste Pasting to Mac server not supported right now"));
}

// ---- servers handled as PCs ----------------------------------------------------------------------

TEST_F(KeyboardEventManagerTest, PCRemoteOptionEKeepsAltDownAndSendsTheUnmodifiedCharacter) {
    auto manager = makePCManager();
    // In remote interpretation, Option stays down on the server as Alt (0xffe9 on PC) and the key
    // sends charactersIgnoringModifiers, e, not the composed ´, leaving the server to apply Alt;
    // keyUp sends nothing further.
    manager->flagsChanged(flags(leftOptionKey, option));
    manager->keyDown(key(eKey, option, u"´", u"e"));
    manager->keyUp(key(eKey, option, u"´", u"e"));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0xffe9), down(0x65), up(0x65)}));
}

struct RemoteCharacterCase {
    const char* name;
    std::u16string charactersIgnoringModifiers;
    std::vector<Key> sent;
};

void PrintTo(const RemoteCharacterCase& value, std::ostream* stream) { *stream << value.name; }

class RemoteCharacterTest : public KeyboardEventManagerTest, public testing::WithParamInterface<RemoteCharacterCase> {};

// Both strings carry the same text here, so the row's string alone decides the keysym.
TEST_P(RemoteCharacterTest, CharacterBecomesItsKeysym) {
    auto manager = makePCManager();
    manager->keyDown(key(lKey, 0, GetParam().charactersIgnoringModifiers, GetParam().charactersIgnoringModifiers));
    EXPECT_EQ(keysSent(), GetParam().sent);
}

// ASCII l and Latin-1 é go as their code points; higher ones go as 0x01000000 plus the code point,
// so д at 0x434 becomes 0x01000434; a surrogate pair is first joined into 0x1f600; only the first
// character counts, and an empty string sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Characters, RemoteCharacterTest,
    testing::Values(RemoteCharacterCase{"Ascii", u"l", {down(0x6c), up(0x6c)}},
                    RemoteCharacterCase{"Latin1", u"é", {down(0xe9), up(0xe9)}},
                    RemoteCharacterCase{"Cyrillic", u"д", {down(0x01000434), up(0x01000434)}},
                    RemoteCharacterCase{"TradeMark", u"™", {down(0x01002122), up(0x01002122)}},
                    RemoteCharacterCase{"SurrogatePair", u"😀", {down(0x0101f600), up(0x0101f600)}},
                    RemoteCharacterCase{"FirstCharacterOnly", u"ab", {down(0x61), up(0x61)}},
                    RemoteCharacterCase{"None", u"", {}}),
    [](const testing::TestParamInfo<RemoteCharacterCase>& info) { return std::string(info.param.name); });

TEST_F(KeyboardEventManagerTest, PCSpecialKeyGoesByItsTableWhateverItTypes) {
    auto manager = makePCManager();
    // F1 types nothing and Return types \r, yet both go by the special-key table, as 0xffbe and
    // 0xff0d.
    manager->keyDown(key(f1Key, 0, u"", u""));
    manager->keyDown(key(returnKey, 0, u"\r", u"\r"));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0xffbe), up(0xffbe), down(0xff0d), up(0xff0d)}));
}

struct ToggleCase {
    const char* name;
    std::vector<InputEvent> events;
    std::vector<std::string> overlays;
};

void PrintTo(const ToggleCase& value, std::ostream* stream) { *stream << value.name; }

class InterpretationToggleTest : public KeyboardEventManagerTest, public testing::WithParamInterface<ToggleCase> {};

TEST_P(InterpretationToggleTest, RightSuperAloneTogglesWithAnOverlayText) {
    std::vector<std::string> overlays;
    // Records each overlay text the manager posts against context_, read under the key named
    // QBXContextDidResizeNotificationString, or (none) if absent.
    platform::ObserverRegistration observer(
        platform::NotificationCenter::defaultCenter(), QBXContextShowOverlayStringNotification, &context_,
        [&](const platform::Notification& note) {
            const platform::plist::Value* text = note.userInfo.find(QBXContextDidResizeNotificationString);
            overlays.push_back(text != nullptr ? text->toString() : "(none)");
        });
    auto manager = makePCManager();
    // Only keyDown events go to keyDown; every other event in a row is a modifier change.
    for (const InputEvent& event : GetParam().events) {
        if (event.type == Type::keyDown) {
            manager->keyDown(event);
        } else {
            manager->flagsChanged(event);
        }
    }
    EXPECT_EQ(overlays, GetParam().overlays);
}

// A right-Super tap toggles, and each toggle posts its text; a character key while Super is down
// cancels the toggle but F1 does not, and no toggle comes when left Super or Shift is also held,
// or when the tapped key is left Super.
INSTANTIATE_TEST_SUITE_P(
    Sequences, InterpretationToggleTest,
    testing::Values(
        ToggleCase{"OnceIsLocal", {flags(rightCommandKey, command), flags(rightCommandKey, 0)}, {"ALT now local"}},
        ToggleCase{"TwiceIsRemoteAgain",
                   {flags(rightCommandKey, command), flags(rightCommandKey, 0), flags(rightCommandKey, command),
                    flags(rightCommandKey, 0)},
                   {"ALT now local", "ALT now remote"}},
        ToggleCase{"CharacterKeyInBetween",
                   {flags(rightCommandKey, command), key(aKey, command, u"a", u"a"), flags(rightCommandKey, 0)},
                   {}},
        ToggleCase{"SpecialKeyInBetween",
                   {flags(rightCommandKey, command), key(f1Key, command), flags(rightCommandKey, 0)},
                   {"ALT now local"}},
        ToggleCase{"LeftSuperStillHeld",
                   {flags(leftCommandKey, command), flags(rightCommandKey, command), flags(rightCommandKey, command),
                    flags(leftCommandKey, 0)},
                   {}},
        ToggleCase{"WithShiftHeld",
                   {flags(leftShiftKey, shift), flags(rightCommandKey, shift | command), flags(rightCommandKey, shift),
                    flags(leftShiftKey, 0)},
                   {}},
        ToggleCase{"LeftSuperDoesNot", {flags(leftCommandKey, command), flags(leftCommandKey, 0)}, {}}),
    [](const testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });



TEST_F(KeyboardEventManagerTest, PCLocalUnmodifiedCharacterGoesWithoutReleasingModifiers) {
    auto manager = makePCManager();
    // After the tap, local interpretation applies: with Shift held, the key typing L sends 0x4c
    // and Shift stays down, with no release around it.
    tapRightCommand(*manager);
    manager->flagsChanged(flags(leftShiftKey, shift));
    keysSent();
    manager->keyDown(key(lKey, shift, u"L", u"L"));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0x4c), up(0x4c)}));
}

TEST_F(KeyboardEventManagerTest, PCLocalControlShortcutKeepsControlDownAndSendsTheLetter) {
    auto manager = makePCManager();
    tapRightCommand(*manager);
    keysSent();
    manager->flagsChanged(flags(leftControlKey, control));
    // In local interpretation with Control, Control goes to the server and the letter comes from
    // charactersIgnoringModifiers, c as 0x63, not the control character 0x03 in characters.
    manager->keyDown(key(cKey, control, u"\x03", u"c"));
    manager->flagsChanged(flags(leftControlKey, 0));
    EXPECT_EQ(keysSent(), (std::vector<Key>{down(0xffe3), down(0x63), up(0x63), up(0xffe3)}));
}

TEST_F(KeyboardEventManagerTest, PCLocalWithoutAKeyboardLayoutLogsAndSendsNothing) {
    platform::LogCapture log;
    auto manager = makePCManager();
    tapRightCommand(*manager);
    // Option, unlike Shift or Control above, makes the key send the character the local layout
    // composes; without an X display no layout is found, so the key is logged and dropped.
    manager->flagsChanged(flags(leftOptionKey, option));
    keysSent();
    manager->keyDown(key(eKey, option, u"é", u"e"));
    EXPECT_TRUE(keysSent().empty());
    EXPECT_TRUE(log.containsText("PCEventManager::sendAsLocal Could not find current keyboardlayout"));
}

TEST_F(KeyboardEventManagerTest, CtrlAltDeleteGoesInWhateverIsQueued) {
    auto manager = makePCManager();
    // Sixty queued, past the ordinary-key limit, yet all six messages go in without a beep:
    // Control 0xffe3, Alt 0xffe9 and Delete 0xffff down, then up in reverse order.
    fillQueue(60);
    manager->sendCtrlAltDelete();
    EXPECT_EQ(keysSentAfterFilling(60), (std::vector<Key>{down(0xffe3), down(0xffe9), down(0xffff), up(0xffff),
                                                          up(0xffe9), up(0xffe3)}));
    // The sequence leaves the remote mask empty, so Control and Alt are not recorded as held.
    EXPECT_EQ(manager->remotemodifiermask(), 0u);
    EXPECT_EQ(beeper_.beeps(), 0);
}

}  // namespace
}  // namespace teleskiff
