/*
 * Runs the framework with a start-up routine that registers file types, creates the application
 * with its menu bar, binds menu handlers by item name and opens the main window.
 */
#include "Startup.h"

#include "App.h"
#include "MenuBar1.h"
#include "Runtime.h"
#include "Window1.h"

namespace prefloom {

int _Main(int argc, char** argv) { return forgekit::Runtime::run(argc, argv, _Startup); }

void _Startup() {
    _InitFileTypes();
    // Must come before the handlers: _ApplicationAddMenuHandlers reaches the App through
    // App::Instance, which throws if none exists.
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
    _MakeDefaultView();
}

void _InitFileTypes() {}

// The runtime owns the application object from here on.
void _NewAppInstance() {
    auto* app = new App();
    app->setMenuBar(MenuBar1::Instance());
}

void _ApplicationAddMenuHandlers() {
    App& app = App::Instance();
    app.addMenuHandler("About", [&app] { return app._About_Action(); });
    app.addMenuHandler("FileClose", [&app] { return app._FileClose_Action(); });
    app.addMenuHandler("InfoWebsite", [&app] { return app._InfoWebsite_Action(); });
    app.addMenuHandler("InfoContactAuthor", [&app] { return app._InfoContactAuthor_Action(); });
    app.addMenuHandler("InfoGotoForgekit", [&app] { return app._InfoGotoForgekit_Action(); });
}

void _MakeDefaultView() { Window1::Instance(); }

}  // namespace prefloom
