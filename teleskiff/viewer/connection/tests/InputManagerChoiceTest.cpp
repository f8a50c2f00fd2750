// Which input manager a connection gets, and the window's cursor mode.

#include "ConnectionController.h"
#include "InputManagerChoice.h"

#include <gtest/gtest.h>

#include <ostream>

namespace teleskiff {
namespace {

using Kind = InputManagerChoice::Kind;

// One row: the keyboard input and host type host settings, the server type, and the choice
// expected.
struct ChoiceCase {
    const char* keyboardInput;
    const char* hostType;
    const char* serverType;
    InputManagerChoice choice;
};

// Prints the three inputs, so a failing row names itself.
void PrintTo(const ChoiceCase& value, std::ostream* out) {
    *out << value.keyboardInput << " / " << value.hostType << " / " << value.serverType;
}

class InputManagerChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(InputManagerChoiceTest, FollowsTheHostSettingsAndTheServerType) {
    EXPECT_EQ(InputManagerChoice::forHost(GetParam().keyboardInput, GetParam().hostType, GetParam().serverType),
              GetParam().choice);
}

// The server type counts only for a host type that is neither "Mac" nor "Generic", and its Mac
// types pass through; a "Mac" host with an empty or non-Mac server type still gets Leopard.
INSTANTIATE_TEST_SUITE_P(
    Rows, InputManagerChoiceTest,
    testing::Values(
        // View only, whatever else is set.
        ChoiceCase{"None (view only)", "Mac", "Mac (Tiger)", {Kind::viewOnly, ""}},
        ChoiceCase{"None (view only)", "Generic", "", {Kind::viewOnly, ""}},
        // "Mac": the server's own Mac type, else Leopard.
        ChoiceCase{"Normal", "Mac", "Mac (Tiger)", {Kind::mac, "Mac (Tiger)"}},
        ChoiceCase{"Invasive", "Mac", "Mac (Leopard)", {Kind::mac, "Mac (Leopard)"}},
        ChoiceCase{"Normal", "Mac", "Generic", {Kind::mac, "Mac (Leopard)"}},
        ChoiceCase{"Normal", "Mac", "", {Kind::mac, "Mac (Leopard)"}},
        // "Generic": a PC, with Leopard's buttons even for a Tiger server.
        ChoiceCase{"Normal", "Generic", "Mac (Tiger)", {Kind::pc, "Mac (Leopard)"}},
        // Anything else: the server type decides.
        ChoiceCase{"Normal", "Automatic", "Mac (Tiger)", {Kind::mac, "Mac (Tiger)"}},
        ChoiceCase{"Normal", "Automatic", "Mac (Leopard)", {Kind::mac, "Mac (Leopard)"}},
        ChoiceCase{"Normal", "Automatic", "Generic", {Kind::pc, "Mac (Leopard)"}},
        ChoiceCase{"Invasive", "", "", {Kind::pc, "Mac (Leopard)"}}));

// The connection type is a plist value, so a row can leave it empty, give an integer, or give a
// string.
struct CursorCase {
    const char* cursorType;
    platform::plist::Value connectionType;
    SkiffWindow::CursorVisibility mode;
};

void PrintTo(const CursorCase& value, std::ostream* out) {
    *out << value.cursorType << " / connection type " << value.connectionType.toInteger();
}

class CursorModeTest : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorModeTest, HidesThePointerForNoneAndAfterAPauseForPanelcast) {
    EXPECT_EQ(ConnectionController::cursorModeFor(GetParam().cursorType, GetParam().connectionType), GetParam().mode);
}

using Cursor = SkiffWindow::CursorVisibility;

// An integer connection type of 2 hides the pointer after a pause whatever the cursor type; the
// string "2" does not count as that type, and "None" then hides it over the view.
INSTANTIATE_TEST_SUITE_P(Rows, CursorModeTest,
                         testing::Values(CursorCase{"Normal", {}, Cursor::normal},
                                         CursorCase{"None", {}, Cursor::hiddenOverView},
                                         CursorCase{"Normal", 2, Cursor::hiddenAfterPause},
                                         CursorCase{"None", 2, Cursor::hiddenAfterPause},
                                         CursorCase{"None", 1, Cursor::hiddenOverView},
                                         CursorCase{"Normal", "2", Cursor::normal}));

}  // namespace
}  // namespace teleskiff
