#pragma once

#include "App.h"
#include "Window1.h"

#include <QLocale>

#include <filesystem>
#include <optional>

namespace prefloom::testing {

// Prefloom started in the test process as its entry point starts it, without the event loop,
// in English whatever the machine's language. By default the program counts as installed where
// the test binary is: in bin/, beside the `defaults` command, with ../share/prefloom. Destroying it
// destroys the application object and every window.
class StartedPrefloom {
public:
    explicit StartedPrefloom(std::optional<std::filesystem::path> executable = std::nullopt);
    ~StartedPrefloom();
    StartedPrefloom(const StartedPrefloom&) = delete;
    StartedPrefloom& operator=(const StartedPrefloom&) = delete;

    App& app() const;
    // The main window that opened at start; valid until it closes.
    Window1& mainWindow() const;

private:
    QLocale previousLocale_;
    Window1* mainWindow_ = nullptr;
};

}  // namespace prefloom::testing
