#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform::movie {

// What the user's own mpv configuration asks of hardware decoding. The player gives mpv no
// configuration file (it plays the one file handed to it and nothing else), so these two
// choices are read from the user's "mpv.conf" and passed on by name: "hwdec" and
// "gpu-hwdec-interop", as set at its top level (before any profile section), with values made
// of letters, digits, '-', '_' and ',' only; anything else is not passed on.
struct MpvUserConfiguration {
    std::optional<std::string> hwdec;
    std::optional<std::string> hwdecInterop;

    // $XDG_CONFIG_HOME/mpv/mpv.conf, else ~/.config/mpv/mpv.conf.
    static std::filesystem::path defaultPath();
    // Nothing asked when the file is missing or unreadable.
    static MpvUserConfiguration read(const std::filesystem::path& path = defaultPath());

    // Whether the user asked mpv to decode in hardware at all ("no" is not asking).
    bool asksForHardwareDecoding() const;
};

}  // namespace platform::movie
