#include "KeysymTable.h"

#include <algorithm>
#include <array>

namespace teleskiff {

namespace {

struct SpecialKey {
    std::uint8_t macKeyCode;
    std::uint32_t macServer;
    std::uint32_t pcServer;
};

// Command and Option swap places: a Mac server takes Command as its Alt and Option as its Meta.
constexpr std::array specialKeys{
    SpecialKey{36, 0xff0d, 0xff0d},   // Return
    SpecialKey{48, 0xff09, 0xff09},   // Tab
    SpecialKey{49, 0x20, 0x20},       // Space
    SpecialKey{51, 0xff08, 0xff08},   // Delete (backspace)
    SpecialKey{53, 0xff1b, 0xff1b},   // Escape
    SpecialKey{54, 0xffea, 0xffe8},   // right Command: Alt_R / Meta_R
    SpecialKey{55, 0xffe9, 0xffe7},   // left Command: Alt_L / Meta_L
    SpecialKey{56, 0xffe1, 0xffe1},   // left Shift
    SpecialKey{57, 0xffe5, 0xffe5},   // Caps Lock
    SpecialKey{58, 0xffe7, 0xffe9},   // left Option: Meta_L / Alt_L
    SpecialKey{59, 0xffe3, 0xffe3},   // left Control
    SpecialKey{60, 0xffe2, 0xffe2},   // right Shift
    SpecialKey{61, 0xffe8, 0xffea},   // right Option: Meta_R / Alt_R
    SpecialKey{62, 0xffe4, 0xffe4},   // right Control
    SpecialKey{65, 0xffae, 0xffae},   // keypad decimal point
    SpecialKey{67, 0xffaa, 0xffaa},   // keypad multiply
    SpecialKey{69, 0xffab, 0xffab},   // keypad plus
    SpecialKey{71, 0xff7f, 0xff7f},   // keypad Clear, sent as Num Lock
    SpecialKey{75, 0xffaf, 0xffaf},   // keypad divide
    SpecialKey{76, 0xff8d, 0xff8d},   // keypad Enter
    SpecialKey{78, 0xffad, 0xffad},   // keypad minus
    SpecialKey{81, 0xffbd, 0xffbd},   // keypad equals
    SpecialKey{82, 0xffb0, 0xffb0},   // keypad 0
    SpecialKey{83, 0xffb1, 0xffb1},   SpecialKey{84, 0xffb2, 0xffb2}, SpecialKey{85, 0xffb3, 0xffb3},
    SpecialKey{86, 0xffb4, 0xffb4},   SpecialKey{87, 0xffb5, 0xffb5}, SpecialKey{88, 0xffb6, 0xffb6},
    SpecialKey{89, 0xffb7, 0xffb7},   // keypad 7
    SpecialKey{91, 0xffb8, 0xffb8},   // keypad 8
    SpecialKey{92, 0xffb9, 0xffb9},   // keypad 9
    SpecialKey{122, 0xffbe, 0xffbe},  // F1
    SpecialKey{120, 0xffbf, 0xffbf},  // F2
    SpecialKey{99, 0xffc0, 0xffc0},   // F3
    SpecialKey{118, 0xffc1, 0xffc1},  // F4
    SpecialKey{96, 0xffc2, 0xffc2},   // F5
    SpecialKey{97, 0xffc3, 0xffc3},   // F6
    SpecialKey{98, 0xffc4, 0xffc4},   // F7
    SpecialKey{100, 0xffc5, 0xffc5},  // F8
    SpecialKey{101, 0xffc6, 0xffc6},  // F9
    SpecialKey{109, 0xffc7, 0xffc7},  // F10
    SpecialKey{103, 0xffc8, 0xffc8},  // F11
    SpecialKey{111, 0xffc9, 0xffc9},  // F12
    SpecialKey{105, 0xffca, 0xffca},  // F13
    SpecialKey{107, 0xffcb, 0xffcb},  // F14
    SpecialKey{113, 0xffcc, 0xffcc},  // F15
    SpecialKey{106, 0xffcd, 0xffcd},  // F16
    SpecialKey{64, 0xffce, 0xffce},   // F17
    SpecialKey{79, 0xffcf, 0xffcf},   // F18
    SpecialKey{80, 0xffd0, 0xffd0},   // F19
    SpecialKey{114, 0xff63, 0xff63},  // Help, sent as Insert
    SpecialKey{115, 0xff50, 0xff50},  // Home
    SpecialKey{116, 0xff55, 0xff55},  // Page Up
    SpecialKey{117, 0xffff, 0xffff},  // forward Delete
    SpecialKey{119, 0xff57, 0xff57},  // End
    SpecialKey{121, 0xff56, 0xff56},  // Page Down
    SpecialKey{123, 0xff51, 0xff51},  // Left
    SpecialKey{124, 0xff53, 0xff53},  // Right
    SpecialKey{125, 0xff54, 0xff54},  // Down
    SpecialKey{126, 0xff52, 0xff52},  // Up
};

struct CharacterKey {
    std::uint8_t macKeyCode;
    char plain;
    char shifted;
};

// A US keyboard; its digit keys keep their digit with Shift, but for 0.
constexpr std::array characterKeys{
    CharacterKey{0, 'a', 'A'},   CharacterKey{1, 's', 'S'},   CharacterKey{2, 'd', 'D'},   CharacterKey{3, 'f', 'F'},
    CharacterKey{4, 'h', 'H'},   CharacterKey{5, 'g', 'G'},   CharacterKey{6, 'z', 'Z'},   CharacterKey{7, 'x', 'X'},
    CharacterKey{8, 'c', 'C'},   CharacterKey{9, 'v', 'V'},   CharacterKey{10, '`', '~'},  CharacterKey{11, 'b', 'B'},
    CharacterKey{12, 'q', 'Q'},  CharacterKey{13, 'w', 'W'},  CharacterKey{14, 'e', 'E'},  CharacterKey{15, 'r', 'R'},
    CharacterKey{16, 'y', 'Y'},  CharacterKey{17, 't', 'T'},  CharacterKey{18, '1', '1'},  CharacterKey{19, '2', '2'},
    CharacterKey{20, '3', '3'},  CharacterKey{21, '4', '4'},  CharacterKey{22, '6', '6'},  CharacterKey{23, '5', '5'},
    CharacterKey{24, '=', '+'},  CharacterKey{25, '9', '9'},  CharacterKey{26, '7', '7'},  CharacterKey{27, '-', '_'},
    CharacterKey{28, '8', '8'},  CharacterKey{29, '0', ')'},  CharacterKey{30, ']', '}'},  CharacterKey{31, 'o', 'O'},
    CharacterKey{32, 'u', 'U'},  CharacterKey{33, '[', '{'},  CharacterKey{34, 'i', 'I'},  CharacterKey{35, 'p', 'P'},
    CharacterKey{37, 'l', 'L'},  CharacterKey{38, 'j', 'J'},  CharacterKey{39, '\'', '"'}, CharacterKey{40, 'k', 'K'},
    CharacterKey{41, ';', ':'},  CharacterKey{42, '\\', '|'}, CharacterKey{43, ',', '<'},  CharacterKey{44, '/', '?'},
    CharacterKey{45, 'n', 'N'},  CharacterKey{46, 'm', 'M'},  CharacterKey{47, '.', '>'},  CharacterKey{50, '`', '~'},
};

}  // namespace

std::optional<std::uint32_t> KeysymTable::specialKey(std::uint8_t macKeyCode, Server server) {
    const auto found = std::find_if(specialKeys.begin(), specialKeys.end(),
                                    [&](const SpecialKey& key) { return key.macKeyCode == macKeyCode; });
    if (found == specialKeys.end()) return std::nullopt;
    return server == Server::mac ? found->macServer : found->pcServer;
}

// Keysyms of ASCII characters are their codes.
std::optional<std::uint32_t> KeysymTable::characterKey(std::uint8_t macKeyCode, bool shifted) {
    const auto found = std::find_if(characterKeys.begin(), characterKeys.end(),
                                    [&](const CharacterKey& key) { return key.macKeyCode == macKeyCode; });
    if (found == characterKeys.end()) return std::nullopt;
    return static_cast<std::uint32_t>(shifted ? found->shifted : found->plain);
}

}  // namespace teleskiff
