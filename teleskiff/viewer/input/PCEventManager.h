#pragma once

#include "KeyTranslator.h"
#include "KeyboardEventManager.h"

#include <string>

namespace teleskiff {

// Keys for a server handled as a PC: only the keys that type no character come from a table; a
// character key sends what it types with no modifier but Shift (remote interpretation: the server
// applies the modifiers it holds), or, after the right Super key is pressed and released alone,
// the character the local layout composes (local interpretation), dead keys included.
class PCEventManager : public KeyboardEventManager {
public:
    PCEventManager(std::shared_ptr<SkiffScreen> screen, NetworkConnection& connection, SkiffOpenGLContext& context,
                   std::string mouseType);

    void flagsChanged(const platform::InputEvent& event) override;
    void keyDown(const platform::InputEvent& event) override;
    void keyUp(const platform::InputEvent& event) override;
    std::uint32_t keycharTokeysym(std::uint8_t keyCode) override;
    // Control, Alt and Delete down, a short pause, and up in reverse order; never refused.
    void sendCtrlAltDelete();

    bool localKeyInterpretation();

protected:
    bool holdsBackCommandOf(const platform::InputEvent& event) const override;

private:
    void sendCharacterKey(const platform::InputEvent& event);
    void sendAsRemote(const platform::InputEvent& event);
    void sendAsLocal(const platform::InputEvent& event);
    void pressAndRelease(std::uint32_t keysym);
    // Toggles the interpretation when due and says the overlay text to show.
    std::optional<std::string> followRightCommand(const platform::InputEvent& event);

    bool localkeyinterpretation_ = false;
    bool keyhasbeenpressed_ = false;
    std::uint32_t deadkeystate_ = 0;
    platform::KeyTranslator translator_;
};

}  // namespace teleskiff
