/*
 * Builds the dialog that tells the user the browser is running: a bold multiline text and an Ok
 * button that closes it. The window title and the text both start as "Untitled"; the text's open
 * handler puts in the warning string when the window opens.
 */
#include "Window_Warning.h"

#include "GlobalProperties.h"

#include <memory>

namespace prefloom {

Window_Warning& Window_Warning::Instance() { return forgekit::Window::implicitInstance<Window_Warning>(); }

void Window_Warning::Layout() {
    setTitle("Untitled");
    setSize(250, 200);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setFrame(dialogFrame);
    setResizable(true);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setVisible(true);
    setBackColor(std::nullopt);
}

void Window_Warning::CreateControls() { _CreateControls0(); }

void Window_Warning::_CreateControls0() {
    ST_Warning = &addControl(std::make_unique<forgekit::StaticText>("ST_Warning"));
    ST_Warning->setBounds(20, 24, 210, 124);
    ST_Warning->setTabIndex(0);
    // This is a placeholder until ST_Warning_Open sets the real text.
    ST_Warning->setText("Untitled");
    ST_Warning->setMultiline(true);
    ST_Warning->setBold(true);
    ST_Warning->setTextAlign(forgekit::StaticText::LeftAlignment);
    ST_Warning->setTextColor(0x000000);
    ST_Warning->setTextSize(0);
    ST_Warning->setOpenHandler([this] { ST_Warning_Open(); });

    PB_Ok = &addControl(std::make_unique<forgekit::PushButton>("PB_Ok"));
    PB_Ok->setBounds(85, 160, 80, 20);
    PB_Ok->setTabIndex(1);
    PB_Ok->setCaption("Ok");
    PB_Ok->setDefault(true);
    PB_Ok->setTabStop(true);
    PB_Ok->setTextSize(0);
    PB_Ok->setActionHandler([this] { PB_Ok_Action(); });
}

void Window_Warning::ST_Warning_Open() { ST_Warning->setText(kSafariIsRunning()); }

// Only this dialog closes.
void Window_Warning::PB_Ok_Action() { close(); }

}  // namespace prefloom
