#pragma once

#include "Pasteboard.h"

#include <optional>
#include <string>

namespace teleskiff {

// A pasteboard holding whatever plain text the test puts there, or none.
class FilledPasteboard : public Pasteboard {
public:
    void fill(std::optional<std::u16string> text) { text_ = std::move(text); }
    std::optional<std::u16string> plainText() override { return text_; }

private:
    std::optional<std::u16string> text_;
};

}  // namespace teleskiff
