#pragma once

#include <QIcon>

namespace platform {

// The icon the desktop shows for the program's windows (title bars, task switchers): the same
// drawing as the installed icon of its desktop entry, at every size the build rendered. The
// build compiles those pictures into the program (suite_desktop_program), so the windows get
// them wherever the program runs from.
class ProgramIcon {
public:
    // An icon with every size found; a null icon in a program built without one (a test).
    static QIcon load();
};

}  // namespace platform
