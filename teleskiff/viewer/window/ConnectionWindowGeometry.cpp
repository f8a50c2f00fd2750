/*
 * Works out connection-window sizes and places as plain arithmetic on sizes and rectangles, with
 * no window involved. For a live resize, boundedFrameSize takes the decorations off the proposed
 * frame and bounds the content by the maximum viewport. It then applies keepAspect (Shift) or
 * snapToMultiple (Control) and adds the decorations back. Preset sizes go through
 * presetContentSize and then presetFrame, and movedInto shifts a frame back inside an area.
 */
#include "ConnectionWindowGeometry.h"

#include <algorithm>
#include <cmath>

namespace teleskiff {

namespace {

using Size = ConnectionWindowGeometry::Size;

// The windowed form's distance from the screen's left and bottom edges.
constexpr int windowedInset = 50;
// The narrowest content a modified resize gives.
constexpr float smallestModifiedSide = 50;
// Framebuffers below this either way are resized without the modifiers.
constexpr float smallestModifiableFramebuffer = 10;

// Preset actual, and any value not listed, scales by 1.
float scaleFor(SkiffWindowDelegate::PresetSize preset) {
    switch (preset) {
    case SkiffWindowDelegate::PresetSize::half:
        return 0.5F;
    case SkiffWindowDelegate::PresetSize::doubled:
        return 2.0F;
    case SkiffWindowDelegate::PresetSize::actual:
        break;
    }
    return 1.0F;
}

}  // namespace

QRect ConnectionWindowGeometry::windowedContentRect(const QRect& screen, Size framebuffer) {
    const int width = std::min(static_cast<int>(framebuffer.width), screen.width());
    const int height = std::min(static_cast<int>(framebuffer.height), screen.height());
    // Counted from the screen's lower-left corner: the top edge lies the content's height above
    // the inset.
    const int top = screen.y() + screen.height() - windowedInset - height;
    return {screen.x() + windowedInset, top, width, height};
}

Size ConnectionWindowGeometry::boundedFrameSize(const LiveResize& resize) {
    // Only an upper bound is applied; a frame smaller than its decorations yields negative
    // content.
    const Size bounded{std::min(resize.proposedFrame.width - resize.decorations.width, resize.maximumViewport.width),
                       std::min(resize.proposedFrame.height - resize.decorations.height, resize.maximumViewport.height)};
    Size content = bounded;
    const bool modifiable = resize.framebuffer.width >= smallestModifiableFramebuffer &&
                            resize.framebuffer.height >= smallestModifiableFramebuffer;
    // Shift wins when both modifiers are held.
    if (modifiable && resize.shift) {
        content = keepAspect(bounded, resize.maximumViewport, resize.framebuffer);
    } else if (modifiable && resize.control) {
        content = snapToMultiple(bounded, resize.framebuffer);
    }
    return {content.width + resize.decorations.width, content.height + resize.decorations.height};
}

// The point on the line height = ratio x width nearest to the proposed content.
Size ConnectionWindowGeometry::keepAspect(Size content, Size maximumViewport, Size framebuffer) {
    const float ratio = framebuffer.height / framebuffer.width;
    // Projection of the content onto height = ratio × width, equal to (w + r·h)/(1 + r²). With a
    // 1600×1200 framebuffer (r = 0.75) and 1000×1000 content, this gives 1120 × 840.
    const float nearestWidth = (content.height + content.width / ratio) / (1 / ratio + ratio);
    // The width is held to at least 50 and at most the maximum width; a height past the maximum
    // then sets the width from the height, which may drop it below 50.
    float width = std::min(std::max(smallestModifiedSide, nearestWidth), maximumViewport.width);
    float height = width * ratio;
    if (height > maximumViewport.height) {
        width = maximumViewport.height / ratio;
        height = maximumViewport.height;
    }
    return {width, height};
}

// The side nearer to a whole multiple of the framebuffer snaps to it; that side is not bounded
// by the maximum viewport.
Size ConnectionWindowGeometry::snapToMultiple(Size content, Size framebuffer) {
    // Rounds to the nearest multiple, at least 1. For an 800×600 framebuffer and 1300×700 content,
    // the width snaps to 1600 (off by 300) and the height to 600 (off by 100).
    const double widthMultiple = std::trunc((content.width + 0.5 * framebuffer.width) / framebuffer.width);
    const double heightMultiple = std::trunc((content.height + 0.5 * framebuffer.height) / framebuffer.height);
    const float snappedWidth = std::max(static_cast<float>(widthMultiple) * framebuffer.width, framebuffer.width);
    const float snappedHeight = std::max(static_cast<float>(heightMultiple) * framebuffer.height, framebuffer.height);
    const float widthOff = content.width - snappedWidth;
    const float heightOff = content.height - snappedHeight;
    // The side farther from its multiple keeps its size, at least 50, and the other snaps; in the
    // example above the height becomes 600 and the width stays 1300.
    if (widthOff * widthOff > heightOff * heightOff) return {std::max(smallestModifiedSide, content.width), snappedHeight};
    return {snappedWidth, content.height};
}

Size ConnectionWindowGeometry::presetContentSize(Size framebuffer, SkiffWindowDelegate::PresetSize preset,
                                                 float availableHeight, Size maximumViewport) {
    const float scale = scaleFor(preset);
    float width = framebuffer.width * scale;
    float height = framebuffer.height * scale;
    // For example, doubled 1600×1200 is 3200×2400; with 1000 available height it becomes
    // 1333.3×1000. The viewport bounds below then apply to each side separately, so the aspect can
    // change.
    if (height > availableHeight) {
        width *= availableHeight / height;
        height = availableHeight;
    }
    return {std::min(maximumViewport.width, width), std::min(maximumViewport.height, height)};
}

QRect ConnectionWindowGeometry::presetFrame(const QRect& frame, Size content, Size decorations) {
    return {frame.x(), frame.y(), static_cast<int>(std::lround(content.width + decorations.width)),
            static_cast<int>(std::lround(content.height + decorations.height))};
}

QRect ConnectionWindowGeometry::movedInto(const QRect& frame, const QRect& available) {
    // Clamps the start into [areaStart, areaStart + areaLength − length], e.g. 900 with length 300
    // in 0..1000 gives 700; when the side is longer than the area, max makes it areaStart.
    const auto along = [](int start, int length, int areaStart, int areaLength) {
        return std::max(areaStart, std::min(start, areaStart + areaLength - length));
    };
    return {along(frame.x(), frame.width(), available.x(), available.width()),
            along(frame.y(), frame.height(), available.y(), available.height()), frame.width(), frame.height()};
}

}  // namespace teleskiff
