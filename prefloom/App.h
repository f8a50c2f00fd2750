#pragma once

#include "Application.h"

namespace prefloom {

// Prefloom's application object, with the handlers of its menu commands.
class App : public forgekit::Application {
public:
    App();

    // The registered application object; there must be one.
    static App& Instance();

    void Event_EnableMenuItems() override;

    // Menu handlers, bound by item name; each returns true (handled).
    bool _About_Action();
    bool _FileClose_Action();
    bool _InfoWebsite_Action();
    bool _InfoContactAuthor_Action();
    bool _InfoGotoForgekit_Action();

    // Opens a mail to the author with the desktop's mail program.
    void ContactAuthor();
};

}  // namespace prefloom
