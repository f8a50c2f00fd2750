#pragma once

#include "Canvas.h"
#include "Picture.h"
#include "StaticText.h"
#include "Window.h"

#include <optional>

namespace prefloom {

// The About box: the program's name, the author line (a mail link to the author), the
// version, and the framework's picture, which links to the framework's web site.
class Window_About : public forgekit::Window {
public:
    // The open About box, else a new one, built and shown.
    static Window_About& Instance();

    // The two pictures from the resources folder, each loaded once and kept; nothing while it
    // cannot be loaded (asked again at the next use).
    static std::optional<forgekit::Picture> Made_with_Forgekit();
    static std::optional<forgekit::Picture> Made_with_Forgekit_depressed();

    forgekit::StaticText* ST_version = nullptr;
    forgekit::StaticText* ST_ProgramName = nullptr;
    forgekit::StaticText* ST_VersionNumber = nullptr;
    forgekit::Canvas* Canvas1 = nullptr;
    forgekit::StaticText* ST_Author = nullptr;

    void ST_VersionNumber_Open();
    void Canvas1_MouseUp(int x, int y);
    bool Canvas1_MouseDown(int x, int y);
    void Canvas1_MouseEnter();
    void Canvas1_MouseExit();
    void ST_Author_MouseUp(int x, int y);
    bool ST_Author_MouseDown(int x, int y);
    void ST_Author_MouseExit();
    void ST_Author_MouseEnter();

protected:
    void Layout() override;
    void CreateControls() override;

private:
    void _CreateControls0();
    forgekit::StaticText& createText(const QString& name, int left, int top, int width, int height, int tabIndex);
};

}  // namespace prefloom
