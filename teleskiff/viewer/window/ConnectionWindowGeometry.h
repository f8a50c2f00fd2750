#pragma once

#include "SkiffWindowDelegate.h"

#include <QRect>

namespace teleskiff {

// The arithmetic behind a connection window's size and place, kept apart from the windows so it
// can be checked case by case. Sizes are single-precision, as the window sizes have always been
// worked out; rectangles are in Qt's screen coordinates (y downwards).
class ConnectionWindowGeometry {
public:
    struct Size {
        float width = 0;
        float height = 0;
        bool operator==(const Size&) const = default;
    };

    // A user's live resize of the windowed form, as it arrives.
    struct LiveResize {
        Size proposedFrame;    // the window's new size, decorations included
        Size decorations;      // what the window adds around its content (the menu bar)
        Size maximumViewport;  // the renderer's largest viewport
        Size framebuffer;
        bool shift = false;    // keep the framebuffer's aspect
        bool control = false;  // snap one side to a whole multiple of the framebuffer
    };

    // Where the view of a new windowed form goes: 50 points in from the screen's left and
    // bottom edges, as large as the framebuffer but no larger than the screen.
    static QRect windowedContentRect(const QRect& screen, Size framebuffer);

    // The frame size a live resize ends at: the content bounded by the maximum viewport (there
    // is no lower bound), then with Shift its aspect kept or with Control one side snapped.
    // A framebuffer under 10 pixels either way leaves the modifiers out.
    static Size boundedFrameSize(const LiveResize& resize);

    // The content size of a preset size: the framebuffer scaled, lowered to the available
    // height with its width scaled alike, and bounded by the maximum viewport.
    static Size presetContentSize(Size framebuffer, SkiffWindowDelegate::PresetSize preset, float availableHeight,
                                  Size maximumViewport);
    // The window's new frame for that content: its left and top edges stay where they are.
    static QRect presetFrame(const QRect& frame, Size content, Size decorations);
    // The frame moved, not resized, as little as it takes to lie within the available area;
    // a side longer than the area starts at its left or top edge.
    static QRect movedInto(const QRect& frame, const QRect& available);

private:
    static Size keepAspect(Size content, Size maximumViewport, Size framebuffer);
    static Size snapToMultiple(Size content, Size framebuffer);
};

}  // namespace teleskiff
