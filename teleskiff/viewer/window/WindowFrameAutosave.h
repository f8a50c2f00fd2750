#pragma once

#include "Defaults.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <map>
#include <optional>
#include <string>

class QWidget;

namespace teleskiff {

// Remembers a window's frame in the preferences under a name (the connection windows use the
// host's name), and restores it when a window takes that name. A name belongs to one window of
// the process at a time: a second window asking for it is refused until the first has been
// closed. The frame is written when the window is hidden or closed. Main thread only.
class WindowFrameAutosave : public QObject {
    Q_OBJECT

public:
    // Gives `window` the name and moves it to the frame stored under it, if any; true when the
    // window holds the name now (also when it already did). False when another window of the
    // process holds it: the window then keeps no frame.
    static bool setFrameAutosaveName(QWidget& window, const std::string& name, platform::Defaults& preferences);

    // The preference that keeps the frame of the windows with that name.
    static std::string preferenceKey(const std::string& name);
    // The frame stored under the name; nothing when none is, or it is no usable frame.
    static std::optional<QRect> storedFrame(const std::string& name, const platform::Defaults& preferences);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrameAutosave(QWidget& window, std::string name, platform::Defaults& preferences);

    void saveFrame();
    void release();

    static std::map<std::string, QPointer<QWidget>>& holders();

    QWidget& window_;
    const std::string name_;
    platform::Defaults& preferences_;
};

}  // namespace teleskiff
