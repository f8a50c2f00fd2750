#pragma once

namespace teleskiff {

// Notifications between the parts of a connection window, posted on the main thread with the
// connection's SkiffOpenGLContext as sender.

// The view's context or geometry changed. User info: a dictionary of the three keys below.
inline constexpr const char* QBXContextDidResizeNotification = "QBXContextDidResizeNotification";
inline constexpr const char* QBXContextDidResizeNotificationNewSize = "QBXContextDidResizeNotificationNewSize";
inline constexpr const char* QBXContextDidResizeNotificationString = "QBXContextDidResizeNotificationString";
inline constexpr const char* QBXContextDidResizeNotificationIsFullscreen = "QBXContextDidResizeNotificationIsFullscreen";

// A text for the renderer to show over the remote screen. User info: a dictionary with the text
// under QBXContextDidResizeNotificationString.
inline constexpr const char* QBXContextShowOverlayStringNotification = "QBXContextShowOverlayStringNotification";

// The smart zoom's area changed. User info: none while no zoom is shown, else a RectangleValue
// whose origin is the zoom area's top-left corner in the view (y downwards) and whose width and
// height hold the framebuffer position shown at that corner.
inline constexpr const char* QBXSmartZoomRectangleChangedNotification = "QBXSmartZoomRectangleChangedNotification";

}  // namespace teleskiff
