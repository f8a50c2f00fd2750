#pragma once

#include "Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teleskiff {

// The encodings the client announces with SetEncodings, by the names that the host settings'
// "encodingtypes" use.
class EncodingList {
public:
    // The names in order of preference: the enabled entries of "encodingtypes" (the first Tight
    // bandwidth entry followed by the one quality level and the one compression level it means), then the fixed tail
    // CopyRect, Resolution Change, Pixelformat Change, Last Rectangle, Raw. Without
    // "encodingtypes" only the tail. A QEMU server gets no "Pixelformat Change". Names may
    // repeat, and names unknown to the table are kept (the sender refuses them).
    static std::vector<std::string> namesForSettings(const platform::plist::Dictionary& settings, bool qemuServer);

    // The encoding number of a name, nothing for a name the table lacks.
    static std::optional<std::int32_t> numberForName(std::string_view name);

private:
    static void appendEntries(const platform::plist::Array& entries, std::vector<std::string>& names);
    static bool appendTightSet(std::string_view name, std::vector<std::string>& names);
};

}  // namespace teleskiff
