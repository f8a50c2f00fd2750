#pragma once

class QWidget;

namespace cinebrook {

// Ctrl+W (with the platform's other Close keys) and Escape close a window as its close button
// does, while it is the active window. A key that a control inside takes for itself stays
// there: Escape while a name is being edited in place ends the edit, and an open popup closes
// on its own.
class WindowCloseKeys {
public:
    static void install(QWidget& window);
};

}  // namespace cinebrook
