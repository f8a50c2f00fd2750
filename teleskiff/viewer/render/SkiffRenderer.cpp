/*
 * Ties the rendered view to a render cycle and its passes. The cycle, given the renderer and the
 * refresh ticker, schedules frames. A frame runs beginFrame(), uploadTile() for each tile and
 * drawFrame(), which rely on that order through frameFunctions_; drawFrame() draws either only the
 * changed tiles or the whole frame with zoom and overlay. OpenGL setup waits for the first resize
 * notification from the view's context object, and viewport, textures and zoom rectangle follow
 * it. Key-window and preference changes rebuild the smart-zoom rectangle, which is announced to
 * listeners.
 */
#include "SkiffRenderer.h"

#include "EngineLog.h"
#include "MainThread.h"
#include "RefreshTimer.h"
#include "RenderedView.h"
#include "SkiffOpenGLContext.h"
#include "UserActivity.h"
#include "UserDefaultsLoader.h"
#include "ViewerNotifications.h"

#include <QOpenGLFunctions_2_1>
#include <QRect>

#include <utility>

namespace teleskiff {

namespace {

// The four smart-zoom preferences, each read as a boolean.
constexpr const char* smartZoomEnabledKey = "smartzoomenabled";
constexpr const char* smartZoomMousePanningKey = "smartzoommousepanning";
constexpr const char* smartZoomPerspectiveKey = "smartzoomperspective";
constexpr const char* smartZoomPassepartoutKey = "smartzoompassepartout";

// glGetString gives unsigned bytes and may give null; below, the version and renderer fall back to
// empty text.
const char* glText(QOpenGLFunctions_2_1& gl, GLenum name) {
    return reinterpret_cast<const char*>(gl.glGetString(name));
}

// Only a string value under that key counts as text; a missing key or any other kind of value
// means no message.
std::optional<std::string> overlayTextIn(const platform::plist::Value& userInfo) {
    const platform::plist::Value* text = userInfo.find(QBXContextDidResizeNotificationString);
    if (text == nullptr || text->asString() == nullptr) return std::nullopt;
    return *text->asString();
}

}  // namespace

// The default ticker asks the view for a pass on each tick. The lambda holds the view by
// reference, so the view must outlive the timer.
SkiffRenderer::SkiffRenderer(std::shared_ptr<SkiffScreen> screen, RenderedView& view)
    : SkiffRenderer(screen, view, std::make_unique<RefreshTimer>([&view] { view.requestPass(); })) {}

// cycle_ receives *refreshTimer_, so refreshTimer_ must be built before it; the passes and the
// overlay keep references to renderer members.
SkiffRenderer::SkiffRenderer(std::shared_ptr<SkiffScreen> screen, RenderedView& view,
                             std::unique_ptr<RefreshTicker> ticker)
    : openGLView_(view),
      openGLContext_(view.openGLContext()),
      context_(view),
      screenObject_(screen),
      refreshTimer_(std::move(ticker)),
      cycle_(std::move(screen), *this, *refreshTimer_,
             [](std::function<void()> work) { platform::runOnMain(std::move(work), true); }),
      framePass_(view, texture_, cycle_.renderScreen(), zoom_, features_),
      zoomPass_(view, texture_, cycle_.renderScreen(), zoom_, features_),
      overlay_(context_, overlayMilliseconds, [this] { setNeedsDisplay(true); }),
      preferences_(UserDefaultsLoader::preferences()),
      alive_(std::make_shared<SkiffRenderer*>(this)) {
    // Preferences are read before any observer is registered, and setRenderer() comes last, once
    // every member and observer is in place.
    readUserZoomDefaults();
    observeContext(QBXContextDidResizeNotification, &SkiffRenderer::contextDidChangeSize);
    observeContext(QBXContextDidBecomeKeyNotification, &SkiffRenderer::contextDidBecomeKey);
    observeContext(QBXContextDidResignKeyNotification, &SkiffRenderer::contextDidResignKey);
    observeContext(QBXContextShowOverlayStringNotification, &SkiffRenderer::showOverlayString);
    observeContext(QBXContextWillBeDestroyedNotification, &SkiffRenderer::contextWillBeDestroyed);
    observePreferences();
    openGLView_.setRenderer(this);
}

SkiffRenderer::~SkiffRenderer() {
    // Teardown order matters. Notifications and preference callbacks end first, so none reach a
    // half-torn renderer. alive_ goes next, so queued preference work finds nothing. Then overlay,
    // timer and textures go, and GL objects are deleted only while the context still exists.
    cycle_.stopObserving();
    mouseLocationObserver_.reset();
    contextObservers_.clear();
    for (const platform::Defaults::ObserverToken token : preferenceObservers_) preferences_.removeObserver(token);
    alive_.reset();
    stopOverlay();
    cycle_.stopTimer();
    removetextures();
    if (QOpenGLFunctions_2_1* gl = context_.makeCurrentIfAny()) texture_.deleteShaderProgram(*gl);
    openGLView_.setRenderer(nullptr);
}

void SkiffRenderer::observeContext(const char* name, void (SkiffRenderer::*handler)(const platform::Notification&)) {
    // Each registration filters on the shared context object as sender and lives in
    // contextObservers_, which stop() and the destructor clear.
    contextObservers_.emplace_back(platform::NotificationCenter::defaultCenter(), name, &openGLContext_,
                                   [this, handler](const platform::Notification& note) { (this->*handler)(note); });
}

// Preference changes may come from any thread; the renderer follows them on the main thread,
// and only while it lives.
void SkiffRenderer::observePreferences() {
    // Observers hold only a weak reference: once alive_ is reset, lock() fails and queued work
    // does nothing.
    const std::weak_ptr<SkiffRenderer*> alive = alive_;
    for (const char* key :
         {smartZoomEnabledKey, smartZoomMousePanningKey, smartZoomPerspectiveKey, smartZoomPassepartoutKey}) {
        preferenceObservers_.push_back(
            preferences_.addObserver(key, [alive](const std::string&, const platform::plist::Value&) {
                platform::runOnMain(
                    [alive] {
                        if (const std::shared_ptr<SkiffRenderer*> renderer = alive.lock())
                            (*renderer)->userZoomDefaultDidChange();
                    },
                    false);
            }));
    }
}

void SkiffRenderer::readUserZoomDefaults() {
    userzoomdefaults_.enablezoom = preferences_.boolForKey(smartZoomEnabledKey);
    userzoomdefaults_.mousepanning = preferences_.boolForKey(smartZoomMousePanningKey);
    userzoomdefaults_.perspective = preferences_.boolForKey(smartZoomPerspectiveKey);
    userzoomdefaults_.passepartout = preferences_.boolForKey(smartZoomPassepartoutKey);
}

void SkiffRenderer::userZoomDefaultDidChange() {
    // A change to any one of the four keys re-reads all four, then the zoom rectangle is rebuilt
    // and a redraw requested.
    readUserZoomDefaults();
    setupzoomrectangle();
    setNeedsDisplay(true);
}

// The view argument is not used; the cycle does the drawing.
void SkiffRenderer::render(RenderedView&) {
    cycle_.render();
}

void SkiffRenderer::setNeedsDisplay(bool flag) {
    cycle_.setNeedsDisplay(flag);
}

void SkiffRenderer::startTimer() {
    cycle_.startTimer();
}

void SkiffRenderer::stopTimer() {
    cycle_.stopTimer();
}

void SkiffRenderer::stop() {
    // Ends the context and mouse notifications and the cycle; the preference observers stay until
    // destruction.
    mouseLocationObserver_.reset();
    contextObservers_.clear();
    cycle_.stop();
}

QSizeF SkiffRenderer::maximumViewportSize() const {
    return maximumviewportsize_;
}

void SkiffRenderer::setupOpenGLContext() {
    QOpenGLFunctions_2_1* functions = context_.makeCurrent();
    // Setup stays unmarked, so the next resize notification tries it again.
    if (functions == nullptr) {
        ENGINE_LOG("The OpenGL context offers no OpenGL 2.1 functions");
        return;
    }
    QOpenGLFunctions_2_1& gl = *functions;
    // Tile drawing needs none of these fixed-function states; tiles are drawn from rectangle
    // textures, enabled below.
    for (const GLenum capability :
         {GL_DITHER, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_FOG, GL_TEXTURE_2D, GL_DEPTH_TEST})
        gl.glDisable(capability);
    gl.glShadeModel(GL_SMOOTH);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, TileTextures::tileUnpackAlignment);
    gl.glEnable(GL_TEXTURE_RECTANGLE_ARB);

    const char* version = glText(gl, GL_VERSION);
    const char* renderer = glText(gl, GL_RENDERER);
    const char* extensions = glText(gl, GL_EXTENSIONS);
    GLint viewportLimits[2] = {0, 0};
    gl.glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimits);
    // Kept for maximumViewportSize(), read once per setup.
    maximumviewportsize_ = QSizeF(viewportLimits[0], viewportLimits[1]);
    ENGINE_LOG("Maximum viewport size: %d %d", viewportLimits[0], viewportLimits[1]);
    ENGINE_LOG("Renderer Version:%s", version != nullptr ? version : "");
    ENGINE_LOG("Renderer ID     :%s", renderer != nullptr ? renderer : "");
    // A null renderer string is passed on as empty; the extension string is passed as read, null
    // included.
    features_ = ContextFeatures::check(this, renderer != nullptr ? renderer : "", extensions);
    // The view hears of smart-zoom support only when the extension string could be read.
    if (extensions != nullptr) openGLView_.setSupportsSmartZoom(features_.supportssmartzoom);

    // Marked before setuptextures(), so setup counts as done even when no screen or texture exists
    // yet.
    openglhasbeensetup_ = true;
    setuptextures();
}

void SkiffRenderer::setuptextures() {
    // Old textures always go first, so a failed create leaves none rather than stale ones.
    removetextures();
    skiffscreen* live = cycle_.screen();
    if (!context_.hasContext() || live == nullptr) return;
    // When creation fails, the zoom rectangle is not rebuilt.
    if (!texture_.create(context_, *live, cycle_.renderScreen(), features_.supportsshader)) return;
    setupzoomrectangle();
}

void SkiffRenderer::removetextures() {
    if (texture_.empty()) return;
    // GL names are deleted only with a live context; otherwise clear() below just drops them.
    // deleteSampler() runs in both cases.
    if (QOpenGLFunctions_2_1* gl = context_.makeCurrentIfAny()) {
        zoomPass_.deleteZoomFramebuffer(*gl);
        texture_.deleteTextures(*gl);
    }
    framePass_.deleteSampler();
    texture_.clear();
}

void SkiffRenderer::setupzoomrectangle() {
    const RectangleValue viewport = openGLContext_.viewPort();
    const RenderScreen& screen = cycle_.renderScreen();
    // The mouse observer is dropped and registered again only while a zoom is shown, so pointer
    // moves cost nothing otherwise.
    mouseLocationObserver_.reset();
    // Zoom is allowed only when the preference is on, the context supports it and the window is
    // key, so resigning key removes the zoom.
    const bool allowed = userzoomdefaults_.enablezoom && features_.supportssmartzoom && contextiskey_;
    const SmartZoom::Announcement announcement =
        zoom_.setup({viewport.x, viewport.y, viewport.width, viewport.height}, static_cast<float>(screen.width),
                    static_cast<float>(screen.height), allowed);
    if (zoom_.haszoom() != 0) {
        mouseLocationObserver_ = platform::ObserverRegistration(
            platform::NotificationCenter::defaultCenter(), QBXMouseLocationChangedNotification, &openGLContext_,
            [this](const platform::Notification& note) { mouseLocationChangedNotification(note); });
    }
    announceZoom(announcement);
    setNeedsDisplay(true);
}

void SkiffRenderer::mouseLocationChangedNotification(const platform::Notification& notification) {
    mouseLocationChanged(PointValue::fromValue(notification.userInfo));
}

void SkiffRenderer::mouseLocationChanged(const std::optional<PointValue>& location) {
    // Nothing happens without a zoom. A missing location is passed on as no pointer, and an empty
    // result means the mapping did not move, so there is no announcement and no redraw.
    if (zoom_.haszoom() == 0) return;
    const std::optional<SmartZoom::Point> pointer =
        location ? std::optional<SmartZoom::Point>(SmartZoom::Point{location->x, location->y}) : std::nullopt;
    const std::optional<SmartZoom::Mapping> moved = zoom_.mouseLocationChanged(pointer, userzoomdefaults_.mousepanning);
    if (!moved) return;
    announceZoom(moved);
    setNeedsDisplay(true);
}

// The mapping as the pointer handler reads it: the inner rectangle's top-left corner as origin,
// the framebuffer pixel shown there as size; no user info while no zoom is shown.
void SkiffRenderer::announceZoom(const SmartZoom::Announcement& announcement) {
    platform::plist::Value userInfo;
    if (announcement)
        userInfo = RectangleValue{announcement->ex, announcement->ey, announcement->zx, announcement->zy}.toValue();
    platform::NotificationCenter::defaultCenter().post(QBXSmartZoomRectangleChangedNotification, &openGLContext_,
                                                       std::move(userInfo));
}

RectangleValue SkiffRenderer::windowRectangle() const {
    const SmartZoom::Rectangle& window = zoom_.windowrectangle();
    return {window.x, window.y, window.width, window.height};
}

void SkiffRenderer::beginFrame() {
    // beginFrame() must come first in a frame: uploadTile() and drawFrame() use the functions it
    // stores here.
    frameFunctions_ = context_.makeCurrent();
    // The unpack state is set once per frame from the screen's pixels per row and the tile
    // alignment, for all of the frame's uploads.
    TileTextures::setUnpackState(*frameFunctions_, cycle_.renderScreen().pixelsPerRow(),
                                 TileTextures::tileUnpackAlignment);
}

void SkiffRenderer::uploadTile(std::size_t index, const TileArea& area, const std::uint8_t* pixels) {
    // Tiles that arrive before textures exist are skipped.
    if (texture_.empty()) return;
    texture_.upload(*frameFunctions_, index, area, pixels, cycle_.renderScreen().bytesperpixel);
}

// Only the changed tiles while nothing else on the frame moves and the view keeps what the last
// frame drew; everything after a redraw request, while zoomed (the border shows the overview)
// and while an overlay message is up (its half-dark box lies over the tiles).
void SkiffRenderer::drawFrame(const std::vector<std::size_t>& changedTiles, bool everything) {
    QOpenGLFunctions_2_1& gl = *frameFunctions_;
    // glFinish waits until every earlier GL command, uploads included, has completed before
    // anything is drawn.
    gl.glFinish();
    if (texture_.empty()) return;
    const bool zoomed = zoom_.haszoom() != 0;
    const bool overlayUp = overlay_.shown();
    // For example, with one changed tile, no zoom, no overlay and a view that keeps its frame,
    // only that tile is drawn and reported by the frame pass, and the whole window is not
    // reported.
    if (!everything && !zoomed && !overlayUp && openGLView_.preservesFrame()) {
        framePass_.drawChangedTiles(gl, changedTiles);
        gl.glFlush();
        return;
    }
    // When zoomed, the full tiles form the overview between beginOverview() and endOverview(); the
    // zoomed tiles, the border and the optional passepartout go over it.
    if (zoomed) zoomPass_.beginOverview(gl);
    framePass_.drawTiles(gl);
    if (zoomed) {
        zoomPass_.endOverview(gl);
        zoomPass_.drawZoomedTiles(gl);
        zoomPass_.drawBorder(gl, userzoomdefaults_.perspective);
        if (userzoomdefaults_.passepartout) zoomPass_.drawPassepartout(gl);
    }
    // The overlay comes last so its box lies over the tiles and the zoom alike; it is sized to the
    // window rectangle.
    if (overlayUp) overlay_.draw(gl, zoom_.windowrectangle().width, zoom_.windowrectangle().height);
    gl.glFlush();
    const SmartZoom::Rectangle& window = zoom_.windowrectangle();
    // The full path reports the whole window as drawn.
    openGLView_.frameDrawn(QRect(0, 0, static_cast<int>(window.width), static_cast<int>(window.height)));
}

bool SkiffRenderer::overlayShown() const {
    return overlay_.shown();
}

void SkiffRenderer::frameShown() {
    // Activity is reported only while the window is key.
    if (contextiskey_) platform::UserActivity::report();
}

void SkiffRenderer::startOverlay(const std::optional<std::string>& text) {
    // The context's composition support decides whether a plain-text message can be shown at all.
    // No message means a log line and no redraw.
    if (!overlay_.start(text, features_.supportsquartcomposer)) {
        ENGINE_LOG("Could not create composition");
        return;
    }
    setNeedsDisplay(true);
}

void SkiffRenderer::stopOverlay() {
    overlay_.stop();
}

std::optional<std::string> SkiffRenderer::overlayText() const {
    return overlay_.text();
}

void SkiffRenderer::contextDidChangeSize(const platform::Notification& notification) {
    // The first resize sets OpenGL up; if that failed, or no functions come, nothing else happens.
    if (!openglhasbeensetup_) setupOpenGLContext();
    QOpenGLFunctions_2_1* functions = context_.makeCurrent();
    if (!openglhasbeensetup_ || functions == nullptr) return;
    QOpenGLFunctions_2_1& gl = *functions;
    // The zoom framebuffer is sized for the old window, so it is dropped on every resize.
    zoomPass_.deleteZoomFramebuffer(gl);
    const platform::plist::Value* newSize = notification.userInfo.find(QBXContextDidResizeNotificationNewSize);
    // A missing or unreadable size gives a zero viewport.
    const RectangleValue bounds =
        newSize ? RectangleValue::fromValue(*newSize).value_or(RectangleValue{}) : RectangleValue{};
    gl.glViewport(static_cast<GLint>(bounds.x), static_cast<GLint>(bounds.y), static_cast<GLsizei>(bounds.width),
                  static_cast<GLsizei>(bounds.height));
    // Window pixels, origin at the top left, y downwards.
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glOrtho(0, bounds.width, 0, bounds.height, -1, 1);
    // After the flip and the shift, a window y maps to height − y: with a height of 600, y 0 lands
    // at 600 (the top) and y 150 at 450.
    gl.glScalef(1, -1, 1);
    gl.glTranslatef(0, -bounds.height, 0);
    gl.glMatrixMode(GL_MODELVIEW);
    setupzoomrectangle();
    const platform::plist::Value* fullscreen = notification.userInfo.find(QBXContextDidResizeNotificationIsFullscreen);
    const std::optional<std::string> exitHint = overlayTextIn(notification.userInfo);
    // Full screen shows the exit hint and replaces any current message; an absent hint leaves
    // nothing shown.
    if (fullscreen != nullptr && fullscreen->toBool())
        startOverlay(exitHint);
    else if (overlay_.text() == exitHint)
        // Only the hint of the full-screen form just left goes: a message such as "Connection
        // lost." may come before the window's first size and must stay up its whole time.
        stopOverlay();
    // The frame is drawn while the notification is handled, as the view expects after a resize.
    render(openGLView_);
}

void SkiffRenderer::contextDidBecomeKey(const platform::Notification&) {
    // The key state feeds the zoom permission, so the rectangle is rebuilt.
    contextiskey_ = true;
    setupzoomrectangle();
}

void SkiffRenderer::contextDidResignKey(const platform::Notification&) {
    contextiskey_ = false;
    setupzoomrectangle();
}

// The view moves to another window and its context goes: what lived in it goes now, and the
// next resize notification sets the new context up.
void SkiffRenderer::contextWillBeDestroyed(const platform::Notification&) {
    removetextures();
    // The shader program is deleted while the context is still live, then forgotten in either
    // case, like the overlay texture.
    if (QOpenGLFunctions_2_1* gl = context_.makeCurrentIfAny()) texture_.deleteShaderProgram(*gl);
    texture_.forgetShaderProgram();
    overlay_.deleteOverlayTexture();
    openglhasbeensetup_ = false;
}

void SkiffRenderer::showOverlayString(const platform::Notification& notification) {
    // The text is read from the same user-info key that resize notifications use for the exit
    // hint.
    platform::runOnMain([this, &notification] { startOverlay(overlayTextIn(notification.userInfo)); }, true);
}

}  // namespace teleskiff
