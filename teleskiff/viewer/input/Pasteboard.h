#pragma once

#include <optional>
#include <string>

namespace teleskiff {

// Where pasted text comes from.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // The plain text on offer, or nothing when there is none. Main thread only.
    virtual std::optional<std::u16string> plainText() = 0;

    // The desktop's clipboard (the CLIPBOARD selection).
    static Pasteboard& general();
};

}  // namespace teleskiff
