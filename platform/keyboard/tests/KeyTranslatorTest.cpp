// Translations on the keymaps of the test's own Xvfb, set with setxkbmap, read through an X
// connection of the test's own.

#include "CommandResult.h"
#include "KeyTranslator.h"
#include "KeyboardLayout.h"
#include "LayoutGroupLock.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {
namespace {

using Status = KeyTranslator::Status;

// Short names for the modifier bits keep the case table below readable.
constexpr std::uint32_t shift = KeyTranslator::shiftKey;
constexpr std::uint32_t capsLock = KeyTranslator::capsLockKey;
constexpr std::uint32_t option = KeyTranslator::optionKey;
constexpr std::uint32_t control = KeyTranslator::controlKey;
// Maps to no X modifier, so Command+C still types 'c'.
constexpr std::uint32_t command = KeyTranslator::commandKey;

// Mac key codes.
constexpr std::uint8_t aKey = 0, cKey = 8, qKey = 12, eKey = 14, twoKey = 19, quoteKey = 39, spaceKey = 49,
                       unknownKey = 52;

// Each test sets the server's keymap, then opens its own connection and builds the layout and the
// translator on it.
class KeyTranslatorTest : public testing::Test {
protected:
    // Torn down in dependency order: the translator points at the layout and the layout uses the
    // connection, so both go before the disconnect.
    ~KeyTranslatorTest() override {
        translator_.reset();
        layout_.reset();
        if (connection_ != nullptr) xcb_disconnect(connection_);
    }

    // Sets the server's keymap, then reads it afresh.
    void useKeymap(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"setxkbmap"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // The change is made on the server rather than on a connection, so it holds for every
        // client until the next setxkbmap.
        const testpeers::CommandResult result = testpeers::runCommand(command);
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        // Connected after setxkbmap, and KeyboardLayout reads the keymap only when first asked, so
        // the map it reads is the one just set.
        connection_ = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection_), 0);
        layout_ = std::make_unique<KeyboardLayout>(connection_);
        translator_ = std::make_unique<KeyTranslator>(layout_.get());
        // keymap() performs the first read; null would mean the server offers no XKB or no keymap.
        ASSERT_NE(layout_->keymap(), nullptr);
    }

    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<KeyboardLayout> layout_;
    std::unique_ptr<KeyTranslator> translator_;
};

// One key press and what it must yield.
struct Step {
    std::uint8_t macKeyCode;
    std::uint32_t modifiers;
    Status status;
    char32_t character;  // 0: none
    // Only whether the state is non-zero is checked, since its value is the translator's own
    // counter.
    bool deadKeyWaits;
};

struct TranslationCase {
    const char* name;
    std::vector<std::string> keymap;
    std::vector<Step> steps;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const TranslationCase& value, std::ostream* stream) { *stream << value.name; }

class TranslationTest : public KeyTranslatorTest, public testing::WithParamInterface<TranslationCase> {};

TEST_P(TranslationTest, KeysTranslateInTurnCarryingTheDeadKeyState) {
    useKeymap(GetParam().keymap);
    // One state is carried across every step, as a caller would carry it, so a dead key reaches
    // the following step.
    std::uint32_t deadKeyState = 0;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        const KeyTranslator::Result result = translator_->translate(step.macKeyCode, step.modifiers, deadKeyState);
        EXPECT_EQ(result.status, step.status) << "step " << index;
        EXPECT_EQ(result.character.value_or(0), step.character) << "step " << index;
        EXPECT_EQ(deadKeyState != 0, step.deadKeyWaits) << "step " << index;
        ++index;
    }
}

// Case names double as test names, so each must be unique and a valid identifier.
// DeadKeyThenNoMatchFails shows that after a cancelled sequence the E key types a plain 'e' again.
INSTANTIATE_TEST_SUITE_P(
    Keymaps, TranslationTest,
    testing::Values(
        TranslationCase{"Plain", {"us"}, {{aKey, 0, Status::translated, U'a', false}}},
        TranslationCase{"Shift", {"us"}, {{aKey, shift, Status::translated, U'A', false}}},
        TranslationCase{"CapsLock", {"us"}, {{aKey, capsLock, Status::translated, U'A', false}}},
        TranslationCase{"ControlMakesAControlCharacter", {"us"}, {{cKey, control, Status::translated, 0x03, false}}},
        TranslationCase{"CommandChangesNothing", {"us"}, {{cKey, command, Status::translated, U'c', false}}},
        TranslationCase{"OptionIsTheThirdLevel", {"de"}, {{eKey, option, Status::translated, U'€', false}}},
        TranslationCase{"OptionOnIntl", {"us", "-variant", "intl"}, {{twoKey, option, Status::translated, U'²', false}}},
        TranslationCase{"DeadKeyThenLetter",
                        {"us", "-variant", "intl"},
                        {{quoteKey, 0, Status::translated, 0, true}, {eKey, 0, Status::translated, U'é', false}}},
        TranslationCase{"DeadKeyThenSpace",
                        {"us", "-variant", "intl"},
                        {{quoteKey, 0, Status::translated, 0, true}, {spaceKey, 0, Status::translated, U'\'', false}}},
        TranslationCase{"DeadKeyThenNoMatchFails",
                        {"us", "-variant", "intl"},
                        {{quoteKey, 0, Status::translated, 0, true},
                         {qKey, 0, Status::failed, 0, false},
                         {eKey, 0, Status::translated, U'e', false}}},
        TranslationCase{"KeyOutsideTheKeymapFails", {"us"}, {{unknownKey, 0, Status::failed, 0, false}}}),
    [](const testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.name); });

// Dropping the state to 0 between keys must cancel the quote, so E types 'e' rather than 'é'.
TEST_F(KeyTranslatorTest, DeadKeyStateOfZeroDropsTheWaitingSequence) {
    useKeymap({"us", "-variant", "intl"});
    std::uint32_t deadKeyState = 0;
    translator_->translate(quoteKey, 0, deadKeyState);
    ASSERT_NE(deadKeyState, 0u);
    deadKeyState = 0;
    EXPECT_EQ(translator_->translate(eKey, 0, deadKeyState).character, std::optional<char32_t>(U'e'));
}

// The empty -option clears options already set, and grp:caps_toggle adds a group switch; group 1
// is the ru layout, where the A key types 'ф'.
TEST_F(KeyTranslatorTest, TranslatesInTheServersCurrentLayoutGroup) {
    useKeymap({"-layout", "us,ru", "-option", "", "-option", "grp:caps_toggle"});
    std::uint32_t deadKeyState = 0;
    EXPECT_EQ(translator_->translate(aKey, 0, deadKeyState).character, std::optional<char32_t>(U'a'));
    // Another client locks the group; the translator asks the server for the group on every call,
    // so it follows.
    lockLayoutGroup(1);
    EXPECT_EQ(layout_->currentGroup(), 1u);
    EXPECT_EQ(translator_->translate(aKey, 0, deadKeyState).character, std::optional<char32_t>(U'ф'));
}

TEST(KeyTranslator, WithoutAKeyboardLayoutSaysSo) {
    KeyTranslator translator(nullptr);
    // 7 was never handed out, so it counts as no waiting sequence and comes back as 0.
    std::uint32_t deadKeyState = 7;
    EXPECT_EQ(translator.translate(aKey, 0, deadKeyState).status, Status::noKeyboardLayout);
    EXPECT_EQ(deadKeyState, 0u);
}

}  // namespace
}  // namespace platform
