#pragma once

#include <cstdint>
#include <optional>

struct xkb_compose_state;
struct xkb_compose_table;
struct xkb_context;

namespace platform {

class KeyboardLayout;

// What a key types on the X server's current keymap and layout group with given modifiers held,
// dead keys and compose sequences included (the compose table of the locale, "C.UTF-8" when the
// locale has none). A sequence in progress waits in the translator; the caller holds a non-zero
// dead-key state for it meanwhile. Main thread only.
class KeyTranslator {
public:
    // Modifier bits of translate().
    static constexpr std::uint32_t commandKey = 1u << 0;  // no X modifier: it changes nothing
    static constexpr std::uint32_t shiftKey = 1u << 1;
    static constexpr std::uint32_t capsLockKey = 1u << 2;
    static constexpr std::uint32_t optionKey = 1u << 3;  // the keymap's third-level modifier
    static constexpr std::uint32_t controlKey = 1u << 4;

    enum class Status {
        translated,
        noKeyboardLayout,  // no keymap to translate with
        failed,            // a key the keymap lacks, or a compose sequence that went nowhere
    };

    struct Result {
        Status status = Status::failed;
        // None when translated: a dead key now waits, or the key types nothing.
        std::optional<char32_t> character;
    };

    // `layout` null: every translation finds no keyboard layout.
    explicit KeyTranslator(KeyboardLayout* layout);
    ~KeyTranslator();
    KeyTranslator(const KeyTranslator&) = delete;
    KeyTranslator& operator=(const KeyTranslator&) = delete;

    // The key at `macKeyCode`. `deadKeyState` is 0 when no dead key waits: a state of 0 drops
    // whatever sequence was in progress. Set non-zero while a sequence waits, 0 otherwise.
    Result translate(std::uint8_t macKeyCode, std::uint32_t modifiers, std::uint32_t& deadKeyState);

private:
    void forgetSequence();

    KeyboardLayout* layout_;
    xkb_context* context_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* compose_ = nullptr;
    std::uint32_t waitingSequence_ = 0;  // the dead-key state handed out for it; 0: none
    std::uint32_t lastSequence_ = 0;
};

}  // namespace platform
