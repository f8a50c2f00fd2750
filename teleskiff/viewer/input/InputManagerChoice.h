#pragma once

#include <string>
#include <string_view>

namespace teleskiff {

// Which input manager a connection window gets, from the host's "keyboardinput" and
// "hosttypes" settings and the server type the handshake reported: none for a view-only host,
// else the Mac or the PC key mapping, with the mouse type that sets the pointer's button masks.
struct InputManagerChoice {
    enum class Kind { viewOnly, mac, pc };

    static constexpr const char* viewOnlyKeyboard = "None (view only)";
    static constexpr const char* macHostType = "Mac";
    static constexpr const char* genericHostType = "Generic";
    static constexpr const char* leopardServer = "Mac (Leopard)";
    static constexpr const char* tigerServer = "Mac (Tiger)";

    Kind kind = Kind::viewOnly;
    std::string mouseType;  // empty for a view-only host

    // `serverType` is empty while the handshake has not reported one.
    static InputManagerChoice forHost(std::string_view keyboardInput, std::string_view hostType,
                                      std::string_view serverType);

    bool operator==(const InputManagerChoice&) const = default;
};

}  // namespace teleskiff
