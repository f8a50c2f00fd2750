/*
 * Reads pixels and window state from the X server over XCB. Each read opens and closes its own
 * connection, on a std::async thread whose result the caller waits for. A grab finds the screen
 * that DISPLAY names and accepts it only when its root visual keeps 32-bit, little-endian RGB,
 * which QImage::Format_RGB32 can read. It then asks for the area of the root window and copies the
 * reply into a QImage. Any failure along the way gives a null image. grabScreenAreaUntil repeats
 * grabs until a condition holds or ten seconds pass.
 */
#include "ScreenArea.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

namespace cinebrook::testing {

namespace {

// This mask asks for every bit plane of each pixel.
constexpr std::uint32_t allPlanes = ~0u;
constexpr int rgbBitsPerPixel = 32;
constexpr std::uint32_t redMask = 0xff0000;
constexpr std::uint32_t greenMask = 0x00ff00;
constexpr std::uint32_t blueMask = 0x0000ff;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

const xcb_screen_t* screenNumbered(const xcb_setup_t* setup, int number) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Steps forward to the numbered root; a number past the last screen gives null.
    for (int index = 0; index < number && screens.rem > 0; ++index) xcb_screen_next(&screens);
    return screens.rem > 0 ? screens.data : nullptr;
}

const xcb_visualtype_t* rootVisual(const xcb_screen_t& screen) {
    // The root visual is found by matching its id across the visual list of every allowed depth.
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(&screen); depths.rem > 0; xcb_depth_next(&depths))
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen.root_visual) return visuals.data;
    return nullptr;
}

int bitsPerPixelAtDepth(const xcb_setup_t* setup, std::uint8_t depth) {
    for (xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats))
        if (formats.data->depth == depth) return formats.data->bits_per_pixel;
    // Returns zero when the depth has no pixmap format, which makes the 32-bit check fail.
    return 0;
}

// The layout QImage's RGB32 reads in place: one 32-bit word per pixel, red, green and blue
// from the high byte down, in the host's byte order (little-endian here).
bool holdsRgb32(const xcb_setup_t* setup, const xcb_screen_t& screen) {
    const xcb_visualtype_t* visual = rootVisual(screen);
    return visual && visual->red_mask == redMask && visual->green_mask == greenMask && visual->blue_mask == blueMask &&
           bitsPerPixelAtDepth(setup, screen.root_depth) == rgbBitsPerPixel &&
           setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
}

QImage readScreenArea(const QRect& area) {
    int screenNumber = 0;
    // A null display name means DISPLAY is used, and the number of the screen it names is written
    // to screenNumber.
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get())) return {};
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const xcb_screen_t* screen = screenNumbered(setup, screenNumber);
    if (!screen || !holdsRgb32(setup, *screen)) return {};
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), allPlanes);
    // XCB replies are allocated with malloc, so FreeReply frees this one with free when it goes
    // out of scope.
    const std::unique_ptr<xcb_get_image_reply_t, FreeReply> reply(xcb_get_image_reply(connection.get(), cookie, nullptr));
    if (!reply) return {};
    const auto bytesPerLine = static_cast<qsizetype>(area.width()) * (rgbBitsPerPixel / 8);
    // Rows must carry no padding: a 60 x 45 area needs 60 * 4 = 240 bytes a line and 10800 bytes
    // in all, or the result is null.
    if (xcb_get_image_data_length(reply.get()) != bytesPerLine * area.height()) return {};
    // copy detaches the pixels from the reply buffer, which is freed when the function returns.
    return QImage(xcb_get_image_data(reply.get()), area.width(), area.height(), bytesPerLine, QImage::Format_RGB32).copy();
}

bool readViewable(std::uint32_t window) {
    const std::unique_ptr<xcb_connection_t, Disconnect> connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) return false;
    const std::unique_ptr<xcb_get_window_attributes_reply_t, FreeReply> reply(
        xcb_get_window_attributes_reply(connection.get(), xcb_get_window_attributes(connection.get(), window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

bool isWindowViewable(unsigned long window) {
    // Blocks until the helper thread has its answer.
    return std::async(std::launch::async, readViewable, static_cast<std::uint32_t>(window)).get();
}

QImage grabScreenArea(const QRect& area) { return std::async(std::launch::async, readScreenArea, area).get(); }

QImage grabScreenAreaUntil(const QRect& area, const std::function<bool(const QImage&)>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QImage picture = grabScreenArea(area);
    // A null picture never satisfies the condition. When the deadline passes without a match, the
    // last picture is returned anyway, even if it is null.
    while (!(!picture.isNull() && condition(picture)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        picture = grabScreenArea(area);
    }
    return picture;
}

bool isNearColour(QRgb pixel, const QColor& colour, int tolerance) {
    // For example, with tolerance 8, (250, 4, 4) is near pure red but (240, 0, 0) is not.
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

}  // namespace cinebrook::testing
