/*
 * Starts the program inside the test process with the default locale set to US English, and tears
 * it down again. Given an executable path, it runs the startup steps one at a time so the
 * executable file is set before the menu handlers and the default view are made.
 */
#include "StartedPrefloom.h"

#include "FolderItem.h"
#include "Startup.h"

#include <QCoreApplication>

namespace prefloom::testing {

StartedPrefloom::StartedPrefloom(std::optional<std::filesystem::path> executable) {
    // previousLocale_ was default-constructed before this line, so it holds the earlier default,
    // which the destructor restores.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (executable) {
        _InitFileTypes();
        _NewAppInstance();
        App::Instance().setExecutableFile(forgekit::FolderItem(*executable));
        _ApplicationAddMenuHandlers();
        _MakeDefaultView();
    } else {
        _Startup();
    }
    mainWindow_ = &Window1::Instance();
}

StartedPrefloom::~StartedPrefloom() {
    delete forgekit::Application::current();
    QCoreApplication::processEvents();
    QLocale::setDefault(previousLocale_);
}

App& StartedPrefloom::app() const { return App::Instance(); }

Window1& StartedPrefloom::mainWindow() const { return *mainWindow_; }

}  // namespace prefloom::testing
