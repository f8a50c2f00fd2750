#pragma once

#include "PushButton.h"
#include "StaticText.h"
#include "Window.h"

namespace prefloom {

// Tells the user that the browser is running, which may undo the changes made here; its Ok
// button closes it.
class Window_Warning : public forgekit::Window {
public:
    // The open warning window, else a new one, built and shown.
    static Window_Warning& Instance();

    forgekit::StaticText* ST_Warning = nullptr;
    forgekit::PushButton* PB_Ok = nullptr;

    void ST_Warning_Open();
    void PB_Ok_Action();

protected:
    void Layout() override;
    void CreateControls() override;

private:
    void _CreateControls0();
};

}  // namespace prefloom
