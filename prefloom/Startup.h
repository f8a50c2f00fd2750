#pragma once

// Prefloom's start-up, in the order the framework runs it.
namespace prefloom {

// Runs the framework with _Startup and then its event loop; returns the program's exit status.
int _Main(int argc, char** argv);

// The steps below, in order, once the framework is ready.
void _Startup();
// Prefloom has no document types to register.
void _InitFileTypes();
// The application object with its menu bar.
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
// Opens the main window, which shows the About box and checks for the running browser.
void _MakeDefaultView();

}  // namespace prefloom
