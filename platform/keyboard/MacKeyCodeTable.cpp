/*
 * Maps between XKB key names and Mac virtual key codes with one constant table, searched linearly
 * in either direction. macKeyCode goes from a name to a code and falls back to unknownKeyCode.
 * keyName goes from a code back to a name and gives nothing for a code the table lacks. Neither
 * lookup depends on the order of the entries.
 */
#include "MacKeyCodeTable.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace platform {

namespace {

// One physical key: its name in an XKB keymap paired with its Mac virtual key code.
struct KeyPosition {
    // Views string literals, which live for the whole program, so keyName can return them.
    std::string_view xkbName;
    // The largest code in the table is 126, so no entry equals unknownKeyCode.
    std::uint8_t macKeyCode;
};

// In the order of the Mac key codes.
constexpr std::array keyPositions{
    KeyPosition{"AC01", 0},   KeyPosition{"AC02", 1},   KeyPosition{"AC03", 2},   KeyPosition{"AC04", 3},
    KeyPosition{"AC06", 4},   KeyPosition{"AC05", 5},   KeyPosition{"AB01", 6},   KeyPosition{"AB02", 7},
    KeyPosition{"AB03", 8},   KeyPosition{"AB04", 9},   KeyPosition{"LSGT", 10},  KeyPosition{"AB05", 11},
    KeyPosition{"AD01", 12},  KeyPosition{"AD02", 13},  KeyPosition{"AD03", 14},  KeyPosition{"AD04", 15},
    KeyPosition{"AD06", 16},  KeyPosition{"AD05", 17},  KeyPosition{"AE01", 18},  KeyPosition{"AE02", 19},
    KeyPosition{"AE03", 20},  KeyPosition{"AE04", 21},  KeyPosition{"AE06", 22},  KeyPosition{"AE05", 23},
    KeyPosition{"AE12", 24},  KeyPosition{"AE09", 25},  KeyPosition{"AE07", 26},  KeyPosition{"AE11", 27},
    KeyPosition{"AE08", 28},  KeyPosition{"AE10", 29},  KeyPosition{"AD12", 30},  KeyPosition{"AD09", 31},
    KeyPosition{"AD07", 32},  KeyPosition{"AD11", 33},  KeyPosition{"AD08", 34},  KeyPosition{"AD10", 35},
    KeyPosition{"RTRN", 36},  KeyPosition{"AC09", 37},  KeyPosition{"AC07", 38},  KeyPosition{"AC11", 39},
    KeyPosition{"AC08", 40},  KeyPosition{"AC10", 41},  KeyPosition{"BKSL", 42},  KeyPosition{"AB08", 43},
    KeyPosition{"AB10", 44},  KeyPosition{"AB06", 45},  KeyPosition{"AB07", 46},  KeyPosition{"AB09", 47},
    KeyPosition{"TAB", 48},   KeyPosition{"SPCE", 49},  KeyPosition{"TLDE", 50},  KeyPosition{"BKSP", 51},
    KeyPosition{"ESC", 53},   KeyPosition{"RWIN", 54},  KeyPosition{"LWIN", 55},  KeyPosition{"LFSH", 56},
    KeyPosition{"CAPS", 57},  KeyPosition{"LALT", 58},  KeyPosition{"LCTL", 59},  KeyPosition{"RTSH", 60},
    KeyPosition{"RALT", 61},  KeyPosition{"RCTL", 62},  KeyPosition{"FK17", 64},  KeyPosition{"KPDL", 65},
    KeyPosition{"KPMU", 67},  KeyPosition{"KPAD", 69},  KeyPosition{"NMLK", 71},  KeyPosition{"KPDV", 75},
    KeyPosition{"KPEN", 76},  KeyPosition{"KPSU", 78},  KeyPosition{"FK18", 79},  KeyPosition{"FK19", 80},
    KeyPosition{"KPEQ", 81},  KeyPosition{"KP0", 82},   KeyPosition{"KP1", 83},   KeyPosition{"KP2", 84},
    KeyPosition{"KP3", 85},   KeyPosition{"KP4", 86},   KeyPosition{"KP5", 87},   KeyPosition{"KP6", 88},
    KeyPosition{"KP7", 89},   KeyPosition{"KP8", 91},   KeyPosition{"KP9", 92},   KeyPosition{"FK05", 96},
    KeyPosition{"FK06", 97},  KeyPosition{"FK07", 98},  KeyPosition{"FK03", 99},  KeyPosition{"FK08", 100},
    KeyPosition{"FK09", 101}, KeyPosition{"FK11", 103}, KeyPosition{"FK13", 105}, KeyPosition{"FK16", 106},
    KeyPosition{"FK14", 107}, KeyPosition{"FK10", 109}, KeyPosition{"FK12", 111}, KeyPosition{"FK15", 113},
    KeyPosition{"INS", 114},  KeyPosition{"HOME", 115}, KeyPosition{"PGUP", 116}, KeyPosition{"DELE", 117},
    KeyPosition{"FK04", 118}, KeyPosition{"END", 119},  KeyPosition{"FK02", 120}, KeyPosition{"PGDN", 121},
    KeyPosition{"FK01", 122}, KeyPosition{"LEFT", 123}, KeyPosition{"RGHT", 124}, KeyPosition{"DOWN", 125},
    KeyPosition{"UP", 126},
};

}  // namespace

// Linear search; names compare exactly and case matters, so "ac01" is unknown while "LSGT" gives
// 10.
std::uint8_t MacKeyCodeTable::macKeyCode(std::string_view xkbKeyName) {
    const auto found = std::find_if(keyPositions.begin(), keyPositions.end(),
                                    [&](const KeyPosition& position) { return position.xkbName == xkbKeyName; });
    // find_if stops at the first match, so if a name were listed twice, the earlier entry would
    // win.
    return found == keyPositions.end() ? unknownKeyCode : found->macKeyCode;
}

// Codes with no entry, such as 52 or 63, give nothing, and KeyboardLayout::keyCode then reports no
// key.
std::optional<std::string_view> MacKeyCodeTable::keyName(std::uint8_t macKeyCode) {
    const auto found = std::find_if(keyPositions.begin(), keyPositions.end(),
                                    [&](const KeyPosition& position) { return position.macKeyCode == macKeyCode; });
    if (found == keyPositions.end()) return std::nullopt;
    // The view points into the table and stays valid for the whole run.
    return found->xkbName;
}

}  // namespace platform
