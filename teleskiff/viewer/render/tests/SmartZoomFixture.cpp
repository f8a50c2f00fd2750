/*
 * Runs renderer tests with smart zoom switched on and checks what the zoom shows. SetUp isolates
 * the four zoom preferences, and one of the start methods builds the view and renderer before any
 * other call. Only then does it begin logging zoom-rectangle notifications sent from the view's
 * OpenGL context. focus, resignFocus and pointAt post the notifications a connection window would
 * post. announcedZoom and innerRectangleMismatch compare the last logged rectangle against a
 * read-back frame. TearDown drops the log, runs the base tear-down and removes the preferences.
 */
#include "SmartZoomFixture.h"

#include "EventLoopWait.h"
#include "PointValue.h"
#include "ViewerNotifications.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace teleskiff {

namespace {

// The preferences each test resets in SetUp and removes in TearDown.
constexpr const char* zoomPreferences[] = {"smartzoomenabled", "smartzoomperspective", "smartzoommousepanning",
                                           "smartzoompassepartout"};

}  // namespace

void SmartZoomFixture::SetUp() {
    // Every key is set to false first, so a value left by an earlier test cannot carry over; then
    // only smartzoomenabled is turned on.
    for (const char* key : zoomPreferences) preferences_.setValue(key, false);
    preferences_.setValue("smartzoomenabled", true);
}

void SmartZoomFixture::TearDown() {
    // The log stops recording before the base fixture's tear-down runs.
    zoomLog_.reset();
    RendererFixture::TearDown();
    for (const char* key : zoomPreferences) preferences_.removeValue(key);
}

bool SmartZoomFixture::startShowing(const ScreenLayout& layout, std::uint16_t width, std::uint16_t height) {
    if (!start(layout, width, height, windowWidth, windowHeight)) return false;
    // The log is made only after start succeeds, so announcements made while starting are not
    // counted.
    zoomLog_.emplace(QBXSmartZoomRectangleChangedNotification, &view_->openGLContext());
    return true;
}

bool SmartZoomFixture::startShowingConnection(std::shared_ptr<SkiffScreen> screen) {
    screen_ = std::move(screen);
    view_ = std::make_unique<RendererTestView>();
    renderer_ = std::make_unique<SkiffRenderer>(screen_, *view_);
    // Fails if the window cannot be shown or the renderer never reports its OpenGL set-up while
    // the event loop spins.
    if (!view_->showAsWindow(windowWidth, windowHeight) ||
        !platform::spinEventLoopUntil([this] { return renderer_->openglhasbeensetup(); }))
        return false;
    zoomLog_.emplace(QBXSmartZoomRectangleChangedNotification, &view_->openGLContext());
    return true;
}

void SmartZoomFixture::setPreference(const char* key, bool on) {
    preferences_.setValue(key, on);
}

void SmartZoomFixture::focus() {
    platform::NotificationCenter::defaultCenter().post(QBXContextDidBecomeKeyNotification, &view_->openGLContext());
}

void SmartZoomFixture::resignFocus() {
    platform::NotificationCenter::defaultCenter().post(QBXContextDidResignKeyNotification, &view_->openGLContext());
}

void SmartZoomFixture::pointAt(float x, float y) {
    platform::NotificationCenter::defaultCenter().post(QBXMouseLocationChangedNotification, &view_->openGLContext(),
                                                       PointValue{x, windowHeight - y}.toValue());
}

std::optional<RectangleValue> SmartZoomFixture::announcedZoom() const {
    // Gives none both before a start method has made the log and while it is still empty.
    if (announcements() == 0) return std::nullopt;
    return RectangleValue::fromValue(zoomLog_->lastUserInfo());
}

ChannelImage SmartZoomFixture::frame() {
    return channelsOf(view_->nextFrame());
}

// In a direction without zoom the inner rectangle spans the window and shows the framebuffer
// scaled: there the pixel shown may be one off where the scale puts it (nearest filtering).
std::string SmartZoomFixture::innerRectangleMismatch(const ChannelImage& shown) const {
    const std::optional<RectangleValue> zoom = announcedZoom();
    if (!zoom) return "no zoom announced";
    // A frame narrower or wider than the window counts as nothing read back.
    if (shown.width != static_cast<std::size_t>(windowWidth)) return "no frame";
    const SmartZoom& smartZoom = renderer_->smartZoom();
    const SmartZoom::Rectangle& inner = smartZoom.zoomrectangle();
    const RenderScreen& screen = renderer_->frames().renderScreen();
    // A zooming direction shows framebuffer pixel corner plus offset; a scaled one samples the
    // pixel's centre, e.g. 1600 over 1000 gives window x 10 at floor(10.5 × 1.6) = 16.
    const auto expectedAt = [](bool zooms, float origin, int offset, std::size_t at, double framebufferPerWindow) {
        return zooms ? static_cast<int>(origin) + offset
                     : static_cast<int>(std::floor((static_cast<double>(at) + 0.5) * framebufferPerWindow));
    };
    const bool zoomsX = (smartZoom.haszoom() & SmartZoom::zoomsX) != 0;
    const bool zoomsY = (smartZoom.haszoom() & SmartZoom::zoomsY) != 0;
    for (int dy = 0; dy < static_cast<int>(inner.height); ++dy) {
        for (int dx = 0; dx < static_cast<int>(inner.width); ++dx) {
            const auto x = static_cast<std::size_t>(zoom->x) + static_cast<std::size_t>(dx);
            const auto y = static_cast<std::size_t>(zoom->y) + static_cast<std::size_t>(dy);
            const PixelPosition expected{
                expectedAt(zoomsX, zoom->width, dx, x, static_cast<double>(screen.width) / windowWidth),
                expectedAt(zoomsY, zoom->height, dy, y, static_cast<double>(screen.height) / windowHeight)};
            const PixelPosition seen = ScreenLayout::positionShownBy(shown.at(x, y));
            // Zoomed directions must match exactly; scaled ones may be one pixel off.
            if (std::abs(seen.x - expected.x) <= (zoomsX ? 0 : 1) && std::abs(seen.y - expected.y) <= (zoomsY ? 0 : 1))
                continue;
            std::ostringstream text;
            text << "window (" << x << ", " << y << ") shows framebuffer (" << seen.x << ", " << seen.y
                 << "), not (" << expected.x << ", " << expected.y << ")";
            return text.str();
        }
    }
    // An empty string means every inner pixel matched.
    return {};
}

}  // namespace teleskiff
