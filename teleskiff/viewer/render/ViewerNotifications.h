#pragma once

namespace teleskiff {

// Notifications between the parts of a connection window, posted on the main thread with the
// connection's SkiffOpenGLContext as sender.

// The view's context or geometry changed. User info: a dictionary of the three keys below.
inline constexpr const char* QBXContextDidResizeNotification = "QBXContextDidResizeNotification";
inline constexpr const char* QBXContextDidResizeNotificationNewSize = "QBXContextDidResizeNotificationNewSize";
inline constexpr const char* QBXContextDidResizeNotificationString = "QBXContextDidResizeNotificationString";
inline constexpr const char* QBXContextDidResizeNotificationIsFullscreen = "QBXContextDidResizeNotificationIsFullscreen";

// The view's context is about to go (the view moves into another window, or goes itself). Posted
// with that context current, so its OpenGL objects can still be freed. No user info. A new
// context follows on the next drawing pass, announced with QBXContextDidResizeNotification.
inline constexpr const char* QBXContextWillBeDestroyedNotification = "QBXContextWillBeDestroyedNotification";

// The connection window gained or lost the keyboard focus. No user info.
inline constexpr const char* QBXContextDidBecomeKeyNotification = "QBXContextDidBecomeKeyNotification";
inline constexpr const char* QBXContextDidResignKeyNotification = "QBXContextDidResignKeyNotification";

// The pointer moved to a new place over the view during a move or drag. User info: a PointValue,
// the location in the view with the origin at its bottom left.
inline constexpr const char* QBXMouseLocationChangedNotification = "QBXMouseLocationChangedNotification";

// A text for the renderer to show over the remote screen. User info: a dictionary with the text
// under QBXContextDidResizeNotificationString.
inline constexpr const char* QBXContextShowOverlayStringNotification = "QBXContextShowOverlayStringNotification";

// The smart zoom's area changed. User info: none while no zoom is shown, else a RectangleValue
// whose origin is the zoom area's top-left corner in the view (y downwards) and whose width and
// height hold the framebuffer position shown at that corner.
inline constexpr const char* QBXSmartZoomRectangleChangedNotification = "QBXSmartZoomRectangleChangedNotification";

}  // namespace teleskiff
