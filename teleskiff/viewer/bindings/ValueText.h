#pragma once

#include "Value.h"

#include <QString>

namespace teleskiff {

// Preference values as text in cells and fields, and typed text back as values.
class ValueText {
public:
    // Strings as they are, numbers in decimal; anything else is empty.
    static QString display(const platform::plist::Value& value);
    // Whole decimal numbers become integers; empty text becomes null (no value); anything else
    // stays text.
    static platform::plist::Value number(const QString& text);
};

}  // namespace teleskiff
