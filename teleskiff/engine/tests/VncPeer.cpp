#include "VncPeer.h"

#include "ProgramSearch.h"

#include <fstream>
#include <vector>

namespace teleskiff {

std::optional<std::string> VncPeer::missingProgram(Kind kind) {
    const std::vector<std::string> programs =
        kind == Kind::xvnc ? std::vector<std::string>{"Xvnc", "xsetroot", "xwd"}
                           : std::vector<std::string>{"x11vnc", "Xvfb", "xsetroot", "xwd"};
    for (const std::string& program : programs)
        if (!platform::testpeers::findProgram(program)) return program;
    return std::nullopt;
}

VncPeer::VncPeer(Kind kind, const std::filesystem::path& folder, const std::string& geometry, int depth) {
    if (kind == Kind::xvnc) {
        logFile_ = folder / "xvnc.log";
        xvnc_ = std::make_unique<platform::testpeers::XvncServer>(
            logFile_, std::vector<std::string>{"-geometry", geometry, "-depth", std::to_string(depth)});
        port_ = xvnc_->port();
        display_ = std::make_unique<XDisplayClients>(xvnc_->displayName(), folder);
        hideRootCursor(folder);
    } else {
        logFile_ = folder / "x11vnc.log";
        x11vnc_ = std::make_unique<X11vncServer>(folder, geometry);
        port_ = x11vnc_->port();
        display_ = std::make_unique<XDisplayClients>(x11vnc_->displayName(), folder);
    }
}

// Xvnc draws the pointer into what it sends to a client that takes no cursor shapes, which a
// grab of the X screen does not show; an empty cursor on the root window keeps the two alike.
void VncPeer::hideRootCursor(const std::filesystem::path& folder) {
    const std::filesystem::path cursor = folder / "empty-cursor.xbm";
    std::ofstream(cursor) << "#define empty_width 8\n#define empty_height 1\n"
                             "#define empty_x_hot 0\n#define empty_y_hot 0\n"
                             "static unsigned char empty_bits[] = {\n   0x00 };\n";
    display_->run({"xsetroot", "-cursor", cursor.string(), cursor.string()});
}

}  // namespace teleskiff
