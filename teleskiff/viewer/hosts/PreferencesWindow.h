#pragma once

#include "Defaults.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class PreferencesWindow;
}

namespace teleskiff {

// The preferences window: the global choices and encodings that hosts without their own use,
// discovery, reverse connections with the status line of their port mapping, and smart zoom.
// Every control writes its preference at once and follows changes made elsewhere; Escape and
// Ctrl+W close the window.
class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    explicit PreferencesWindow(platform::Defaults& preferences);
    ~PreferencesWindow() override;

    const Ui::PreferencesWindow& ui() const { return *ui_; }
    // The reverse-connection status line.
    QLabel* portmapperTextfield() const;

private:
    void bindChoices(platform::Defaults& preferences);
    void bindSwitches(platform::Defaults& preferences);

    std::unique_ptr<Ui::PreferencesWindow> ui_;
};

}  // namespace teleskiff
