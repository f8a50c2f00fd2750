/*
 * A static map gives each name to at most one live window. Taking a name restores the frame stored
 * under it and installs a filter object, parented to the window. On a non-spontaneous hide, that
 * filter writes the geometry as an x, y, width and height dictionary and gives the name up.
 */
#include "WindowFrameAutosave.h"

#include <QEvent>
#include <QWidget>

namespace teleskiff {

namespace {

// For example, the name "alpha" is stored under "SkiffWindow Frame alpha".
constexpr const char* keyPrefix = "SkiffWindow Frame ";
constexpr const char* xKey = "x";
constexpr const char* yKey = "y";
constexpr const char* widthKey = "width";
constexpr const char* heightKey = "height";

// Frames are edited by hand too: anything but four numbers with a real size is no frame.
std::optional<QRect> frameFrom(const platform::plist::Value& stored) {
    const platform::plist::Dictionary* frame = stored.asDictionary();
    if (frame == nullptr) return std::nullopt;
    const auto number = [frame](const char* key) -> std::optional<int> {
        const auto found = frame->find(key);
        if (found == frame->end() || found->second.asInteger() == nullptr) return std::nullopt;
        return static_cast<int>(*found->second.asInteger());
    };
    const auto x = number(xKey), y = number(yKey), width = number(widthKey), height = number(heightKey);
    // For example, a stored width of 0, or a missing y, means there is no frame.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

}  // namespace

std::map<std::string, QPointer<QWidget>>& WindowFrameAutosave::holders() {
    static std::map<std::string, QPointer<QWidget>> names;
    return names;
}

std::string WindowFrameAutosave::preferenceKey(const std::string& name) { return keyPrefix + name; }

std::optional<QRect> WindowFrameAutosave::storedFrame(const std::string& name, const platform::Defaults& preferences) {
    return frameFrom(preferences.value(preferenceKey(name)));
}

bool WindowFrameAutosave::setFrameAutosaveName(QWidget& window, const std::string& name,
                                               platform::Defaults& preferences) {
    // A new name gets an empty holder here.
    QPointer<QWidget>& holder = holders()[name];
    if (holder == &window) return true;
    // Another live window holds the name. A holder that has been destroyed reads as null, so its
    // name is free again.
    if (holder) return false;
    holder = &window;
    // The window keeps its current geometry when nothing usable is stored.
    if (const std::optional<QRect> frame = storedFrame(name, preferences)) window.setGeometry(*frame);
    window.installEventFilter(new WindowFrameAutosave(window, name, preferences));
    return true;
}

WindowFrameAutosave::WindowFrameAutosave(QWidget& window, std::string name, platform::Defaults& preferences)
    : QObject(&window), window_(window), name_(std::move(name)), preferences_(preferences) {}

// A window that is closed or replaced is hidden first; one the user minimises is hidden by the
// window system, which is no reason to let the name go.
bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event) {
    // A minimise is reported as a spontaneous hide and is ignored; a hide caused by the program
    // saves the frame and releases the name.
    if (watched == &window_ && event->type() == QEvent::Hide && !event->spontaneous()) {
        saveFrame();
        release();
    }
    // Always false, so the window still receives every event.
    return false;
}

void WindowFrameAutosave::saveFrame() {
    const QRect frame = window_.geometry();
    preferences_.setValue(preferenceKey(name_), platform::plist::Dictionary{
                                                    {xKey, frame.x()},
                                                    {yKey, frame.y()},
                                                    {widthKey, frame.width()},
                                                    {heightKey, frame.height()},
                                                });
}

void WindowFrameAutosave::release() {
    const auto found = holders().find(name_);
    // The name is erased only if this window still holds it.
    if (found != holders().end() && found->second == &window_) holders().erase(found);
    window_.removeEventFilter(this);
    // The object is deleted later because this runs from inside its own eventFilter.
    deleteLater();
}

}  // namespace teleskiff
