#include "SkiffRenderer.h"

#include "EngineLog.h"
#include "Log.h"
#include "MainThread.h"
#include "OverlayBox.h"
#include "RefreshTimer.h"
#include "RenderedView.h"
#include "SkiffOpenGLContext.h"
#include "TileShaderSource.h"
#include "UserActivity.h"
#include "UserDefaultsLoader.h"
#include "ViewerNotifications.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QRect>

#include <array>
#include <cmath>
#include <mutex>
#include <utility>

namespace teleskiff {

namespace {

// The four smart-zoom preferences, each read as a boolean.
constexpr const char* smartZoomEnabledKey = "smartzoomenabled";
constexpr const char* smartZoomMousePanningKey = "smartzoommousepanning";
constexpr const char* smartZoomPerspectiveKey = "smartzoomperspective";
constexpr const char* smartZoomPassepartoutKey = "smartzoompassepartout";

constexpr GLint tileUnpackAlignment = 2;
constexpr GLint imageUnpackAlignment = 4;

GLenum pixelType(std::uint8_t bytesPerPixel) {
    return bytesPerPixel == 2 ? GL_UNSIGNED_SHORT_1_5_5_5_REV : GL_UNSIGNED_INT_8_8_8_8_REV;
}

const char* glText(QOpenGLFunctions_2_1& gl, GLenum name) {
    return reinterpret_cast<const char*>(gl.glGetString(name));
}

// A textured rectangle in window coordinates (y downwards): the texel corners (0, v), (u, v),
// (u, 0), (0, 0) at the window's left-bottom, right-bottom, right-top and left-top corners.
void texturedQuad(QOpenGLFunctions_2_1& gl, float left, float top, float right, float bottom, float u, float v) {
    gl.glBegin(GL_QUADS);
    gl.glTexCoord2f(0, v);
    gl.glVertex2f(left, bottom);
    gl.glTexCoord2f(u, v);
    gl.glVertex2f(right, bottom);
    gl.glTexCoord2f(u, 0);
    gl.glVertex2f(right, top);
    gl.glTexCoord2f(0, 0);
    gl.glVertex2f(left, top);
    gl.glEnd();
}

// Smart zoom's border: pieces of the mesh, each point drawn at its window place with the overview
// texel of the same letters.
using MeshPoint = SmartZoom::Point SmartZoom::Mesh::*;
using MeshQuad = std::array<MeshPoint, 4>;
using Mesh = SmartZoom::Mesh;

// The flat border: strips left and right, strips above and below, or eight pieces all round.
constexpr std::array<MeshQuad, 2> sideStrips{{{&Mesh::a, &Mesh::abe, &Mesh::cdh, &Mesh::d},
                                              {&Mesh::abf, &Mesh::b, &Mesh::c, &Mesh::cdg}}};
constexpr std::array<MeshQuad, 2> topAndBottomStrips{{{&Mesh::dae, &Mesh::a, &Mesh::b, &Mesh::bcf},
                                                      {&Mesh::bcg, &Mesh::c, &Mesh::d, &Mesh::dah}}};
constexpr std::array<MeshQuad, 8> surroundingPieces{{{&Mesh::a, &Mesh::abe, &Mesh::e, &Mesh::dae},
                                                     {&Mesh::abe, &Mesh::abf, &Mesh::f, &Mesh::e},
                                                     {&Mesh::abf, &Mesh::b, &Mesh::bcf, &Mesh::f},
                                                     {&Mesh::f, &Mesh::bcf, &Mesh::bcg, &Mesh::g},
                                                     {&Mesh::g, &Mesh::bcg, &Mesh::c, &Mesh::cdg},
                                                     {&Mesh::h, &Mesh::g, &Mesh::cdg, &Mesh::cdh},
                                                     {&Mesh::dah, &Mesh::h, &Mesh::cdh, &Mesh::d},
                                                     {&Mesh::dae, &Mesh::e, &Mesh::h, &Mesh::dah}}};
// The perspective frame and the passepartout: top, right, bottom and left, outer corners first.
constexpr std::array<MeshQuad, 4> trapezoids{{{&Mesh::a, &Mesh::b, &Mesh::f, &Mesh::e},
                                              {&Mesh::b, &Mesh::c, &Mesh::g, &Mesh::f},
                                              {&Mesh::c, &Mesh::d, &Mesh::h, &Mesh::g},
                                              {&Mesh::d, &Mesh::a, &Mesh::e, &Mesh::h}}};

// The passepartout darkens the border towards the window's edges.
constexpr float passepartoutOuterAlpha = 0.5f;
constexpr float passepartoutInnerAlpha = 0.2f;

SmartZoom::Point midpoint(SmartZoom::Point from, SmartZoom::Point to) {
    return {(from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f};
}

SmartZoom::Point wholeTexel(SmartZoom::Point texel) {
    return {std::trunc(texel.x), std::trunc(texel.y)};
}

void meshVertex(QOpenGLFunctions_2_1& gl, SmartZoom::Point window, SmartZoom::Point texel) {
    gl.glTexCoord2f(texel.x, texel.y);
    gl.glVertex2f(window.x, window.y);
}

// A trapezoid as eight triangles around its centre: each side split at its midpoint, both halves
// joined to the centre. Texels as whole numbers.
void perspectiveTrapezoid(QOpenGLFunctions_2_1& gl, const SmartZoom& zoom, const MeshQuad& corners) {
    std::array<SmartZoom::Point, 4> window{};
    std::array<SmartZoom::Point, 4> texel{};
    SmartZoom::Point windowCentre;
    SmartZoom::Point texelCentre;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        window[k] = zoom.windowPoints().*corners[k];
        texel[k] = zoom.texelPoints().*corners[k];
        windowCentre = {windowCentre.x + window[k].x * 0.25f, windowCentre.y + window[k].y * 0.25f};
        texelCentre = {texelCentre.x + texel[k].x * 0.25f, texelCentre.y + texel[k].y * 0.25f};
    }
    gl.glBegin(GL_TRIANGLES);
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const std::size_t next = (k + 1) % corners.size();
        const SmartZoom::Point windowMiddle = midpoint(window[k], window[next]);
        const SmartZoom::Point texelMiddle = midpoint(texel[k], texel[next]);
        meshVertex(gl, window[k], wholeTexel(texel[k]));
        meshVertex(gl, windowMiddle, wholeTexel(texelMiddle));
        meshVertex(gl, windowCentre, wholeTexel(texelCentre));
        meshVertex(gl, windowMiddle, wholeTexel(texelMiddle));
        meshVertex(gl, window[next], wholeTexel(texel[next]));
        meshVertex(gl, windowCentre, wholeTexel(texelCentre));
    }
    gl.glEnd();
}

template <std::size_t count>
void flatPieces(QOpenGLFunctions_2_1& gl, const SmartZoom& zoom, const std::array<MeshQuad, count>& pieces) {
    gl.glBegin(GL_QUADS);
    for (const MeshQuad& piece : pieces)
        for (const MeshPoint corner : piece) meshVertex(gl, zoom.windowPoints().*corner, zoom.texelPoints().*corner);
    gl.glEnd();
}

bool intersect(const TileArea& tile, const SmartZoom::Rectangle& zoom) {
    const auto x0 = static_cast<float>(tile.x);
    const auto y0 = static_cast<float>(tile.y);
    return x0 < zoom.x + zoom.width && x0 + static_cast<float>(tile.width) > zoom.x && y0 < zoom.y + zoom.height &&
           y0 + static_cast<float>(tile.height) > zoom.y;
}

std::optional<std::string> overlayTextIn(const platform::plist::Value& userInfo) {
    const platform::plist::Value* text = userInfo.find(QBXContextDidResizeNotificationString);
    if (text == nullptr || text->asString() == nullptr) return std::nullopt;
    return *text->asString();
}

}  // namespace

SkiffRenderer::SkiffRenderer(std::shared_ptr<SkiffScreen> screen, RenderedView& view)
    : SkiffRenderer(screen, view, std::make_unique<RefreshTimer>([&view] { view.requestPass(); })) {}

SkiffRenderer::SkiffRenderer(std::shared_ptr<SkiffScreen> screen, RenderedView& view,
                             std::unique_ptr<RefreshTicker> ticker)
    : openGLView_(view),
      openGLContext_(view.openGLContext()),
      screenObject_(screen),
      refreshTimer_(std::move(ticker)),
      cycle_(std::move(screen), *this, *refreshTimer_,
             [](std::function<void()> work) { platform::runOnMain(std::move(work), true); }),
      preferences_(UserDefaultsLoader::preferences()),
      alive_(std::make_shared<SkiffRenderer*>(this)) {
    overlayTimer_.setSingleShot(true);
    overlayTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&overlayTimer_, &QTimer::timeout, &overlayTimer_, [this] { overlayTimerFired(); });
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
    cycle_.stopObserving();
    mouseLocationObserver_.reset();
    contextObservers_.clear();
    for (const platform::Defaults::ObserverToken token : preferenceObservers_) preferences_.removeObserver(token);
    alive_.reset();
    stopOverlay();
    cycle_.stopTimer();
    removetextures();
    if (QOpenGLFunctions_2_1* gl = hasContext() ? makeCurrent() : nullptr) deleteShaderProgram(*gl);
    openGLView_.setRenderer(nullptr);
}

void SkiffRenderer::observeContext(const char* name, void (SkiffRenderer::*handler)(const platform::Notification&)) {
    contextObservers_.emplace_back(platform::NotificationCenter::defaultCenter(), name, &openGLContext_,
                                   [this, handler](const platform::Notification& note) { (this->*handler)(note); });
}

// Preference changes may come from any thread; the renderer follows them on the main thread,
// and only while it lives.
void SkiffRenderer::observePreferences() {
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
    readUserZoomDefaults();
    setupzoomrectangle();
    setNeedsDisplay(true);
}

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
    mouseLocationObserver_.reset();
    contextObservers_.clear();
    cycle_.stop();
}

QSizeF SkiffRenderer::maximumViewportSize() const {
    return maximumviewportsize_;
}

bool SkiffRenderer::hasContext() const {
    const QOpenGLContext* context = openGLView_.context();
    return context != nullptr && context->isValid();
}

// The view's context made current, with the widget's own frame buffer bound; null when the
// context has no OpenGL 2.1 functions.
QOpenGLFunctions_2_1* SkiffRenderer::makeCurrent() {
    openGLView_.makeCurrent();
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context != nullptr ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context) : nullptr;
}

void SkiffRenderer::setupOpenGLContext() {
    QOpenGLFunctions_2_1* functions = makeCurrent();
    if (functions == nullptr) {
        ENGINE_LOG("The OpenGL context offers no OpenGL 2.1 functions");
        return;
    }
    QOpenGLFunctions_2_1& gl = *functions;
    for (const GLenum capability :
         {GL_DITHER, GL_ALPHA_TEST, GL_BLEND, GL_STENCIL_TEST, GL_FOG, GL_TEXTURE_2D, GL_DEPTH_TEST})
        gl.glDisable(capability);
    gl.glShadeModel(GL_SMOOTH);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, tileUnpackAlignment);
    gl.glEnable(GL_TEXTURE_RECTANGLE_ARB);

    const char* version = glText(gl, GL_VERSION);
    const char* renderer = glText(gl, GL_RENDERER);
    const char* extensions = glText(gl, GL_EXTENSIONS);
    GLint viewportLimits[2] = {0, 0};
    gl.glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimits);
    maximumviewportsize_ = QSizeF(viewportLimits[0], viewportLimits[1]);
    ENGINE_LOG("Maximum viewport size: %d %d", viewportLimits[0], viewportLimits[1]);
    ENGINE_LOG("Renderer Version:%s", version != nullptr ? version : "");
    ENGINE_LOG("Renderer ID     :%s", renderer != nullptr ? renderer : "");
    features_ = ContextFeatures::check(this, renderer != nullptr ? renderer : "", extensions);
    if (extensions != nullptr) openGLView_.setSupportsSmartZoom(features_.supportssmartzoom);

    openglhasbeensetup_ = true;
    setuptextures();
}

// Each texture is defined from the framebuffer memory (one copy per grid, which also refills it
// after a context loss); later uploads replace whole tiles.
void SkiffRenderer::setuptextures() {
    removetextures();
    skiffscreen* live = cycle_.screen();
    if (!hasContext() || live == nullptr) return;
    {
        const std::lock_guard geometry(live->screenlock);
        const std::lock_guard tiles(live->tilelock);
        texture_.assign(cycle_.renderScreen().tileCount(), 0);
        shader_ = live->shader.load();
        QOpenGLFunctions_2_1* functions = makeCurrent();
        if (functions == nullptr) {
            texture_.clear();
            return;
        }
        QOpenGLFunctions_2_1& gl = *functions;
        if (!features_.supportsshader) shader_ = 0;
        defineTileTextures(gl);
        deleteShaderProgram(gl);
        if (shader_ != 0) buildShaderProgram(gl);
        gl.glFinish();
    }
    setupzoomrectangle();
}

void SkiffRenderer::defineTileTextures(QOpenGLFunctions_2_1& gl) {
    const RenderScreen& screen = cycle_.renderScreen();
    const GLint filter = shader_ != 0 ? GL_NEAREST : GL_LINEAR;
    gl.glGenTextures(static_cast<GLsizei>(texture_.size()), texture_.data());
    setUnpackState(gl, screen.pixelsPerRow(), tileUnpackAlignment);
    for (std::size_t index = 0; index < texture_.size(); ++index) {
        const TileArea area = screen.tile(index);
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
        gl.glTexParameterf(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_PRIORITY, 1.0f);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, filter);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, filter);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, static_cast<GLsizei>(area.width),
                        static_cast<GLsizei>(area.height), 0, GL_BGRA, pixelType(screen.bytesperpixel),
                        screen.tilePixels(index));
    }
}

// Set before each batch of uploads: other uploads (an overlay's image) change it between them.
void SkiffRenderer::setUnpackState(QOpenGLFunctions_2_1& gl, std::uint32_t rowLength, int alignment) {
    gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowLength));
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    gl.glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

void SkiffRenderer::buildShaderProgram(QOpenGLFunctions_2_1& gl) {
    const std::optional<std::string> source = TileShaderSource::forCode(shader_);
    shaderprogramfragment_ = source ? compileShader(gl, GL_FRAGMENT_SHADER, source->c_str()) : 0;
    if (shaderprogramfragment_ == 0) {
        ENGINE_LOG("Could not load shader - colors may be wrong");
        shader_ = 0;
        return;
    }
    shaderprogramobject_ = gl.glCreateProgram();
    gl.glAttachShader(shaderprogramobject_, shaderprogramfragment_);
    linkShaderProgram(gl, shaderprogramobject_);
}

// The shader object even when compiling failed: the program is linked and used all the same.
GLuint SkiffRenderer::compileShader(QOpenGLFunctions_2_1& gl, GLenum kind, const char* source) {
    const GLuint shader = gl.glCreateShader(kind);
    if (shader == 0) return 0;
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0) platform::logMessage("Failed to compile shader %s\n", source);
    return shader;
}

void SkiffRenderer::linkShaderProgram(QOpenGLFunctions_2_1& gl, GLuint program) {
    gl.glLinkProgram(program);
}

void SkiffRenderer::deleteShaderProgram(QOpenGLFunctions_2_1& gl) {
    if (shaderprogramobject_ != 0) gl.glDeleteProgram(shaderprogramobject_);
    if (shaderprogramfragment_ != 0) gl.glDeleteShader(shaderprogramfragment_);
    shaderprogramobject_ = 0;
    shaderprogramfragment_ = 0;
}

void SkiffRenderer::removetextures() {
    if (texture_.empty()) return;
    if (QOpenGLFunctions_2_1* gl = hasContext() ? makeCurrent() : nullptr) {
        deleteZoomFramebuffer(*gl);
        gl->glDeleteTextures(static_cast<GLsizei>(texture_.size()), texture_.data());
        gl->glFinish();
        gl->glFlush();
    }
    texture_.clear();
}

void SkiffRenderer::deleteZoomFramebuffer(QOpenGLFunctions_2_1& gl) {
    if (fbo_ != 0) QOpenGLContext::currentContext()->functions()->glDeleteFramebuffers(1, &fbo_);
    if (fborenderbuffer_ != 0) gl.glDeleteTextures(1, &fborenderbuffer_);
    fbo_ = 0;
    fborenderbuffer_ = 0;
}

void SkiffRenderer::setupzoomrectangle() {
    const RectangleValue viewport = openGLContext_.viewPort();
    const RenderScreen& screen = cycle_.renderScreen();
    mouseLocationObserver_.reset();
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
    frameFunctions_ = makeCurrent();
    setUnpackState(*frameFunctions_, cycle_.renderScreen().pixelsPerRow(), tileUnpackAlignment);
}

void SkiffRenderer::uploadTile(std::size_t index, const TileArea& area, const std::uint8_t* pixels) {
    if (texture_.empty()) return;
    QOpenGLFunctions_2_1& gl = *frameFunctions_;
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
    gl.glTexSubImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, 0, 0, static_cast<GLsizei>(area.width),
                       static_cast<GLsizei>(area.height), GL_BGRA, pixelType(cycle_.renderScreen().bytesperpixel),
                       pixels);
    gl.glFlush();
}

// Only the changed tiles while nothing else on the frame moves and the view keeps what the last
// frame drew; everything after a redraw request, while zoomed (the border shows the overview)
// and while an overlay message is up (its half-dark box lies over the tiles).
void SkiffRenderer::drawFrame(const std::vector<std::size_t>& changedTiles, bool everything) {
    QOpenGLFunctions_2_1& gl = *frameFunctions_;
    gl.glFinish();
    if (texture_.empty()) return;
    const bool zoomed = zoom_.haszoom() != 0;
    const bool overlayUp = overlayTimer_.isActive();
    if (!everything && !zoomed && !overlayUp && openGLView_.preservesFrame()) {
        drawChangedTiles(gl, changedTiles);
        gl.glFlush();
        return;
    }
    if (zoomed) beginOverview(gl);
    drawTiles(gl);
    if (zoomed) {
        endOverview(gl);
        drawZoomedTiles(gl);
        drawBorder(gl);
        if (userzoomdefaults_.passepartout) drawPassepartout(gl);
    }
    if (overlayUp) drawOverlay(gl);
    gl.glFlush();
    const SmartZoom::Rectangle& window = zoom_.windowrectangle();
    openGLView_.frameDrawn(QRect(0, 0, static_cast<int>(window.width), static_cast<int>(window.height)));
}

bool SkiffRenderer::overlayShown() const {
    return overlayTimer_.isActive();
}

void SkiffRenderer::drawTiles(QOpenGLFunctions_2_1& gl) {
    if (shader_ != 0) gl.glUseProgram(shaderprogramobject_);
    for (std::size_t index = 0; index < texture_.size(); ++index) drawTile(gl, index);
    if (shader_ != 0) gl.glUseProgram(0);
}

// Each tile's quad covers exactly its own window pixels, scaled or not, so drawing it alone over
// the last frame gives what drawing every tile would.
void SkiffRenderer::drawChangedTiles(QOpenGLFunctions_2_1& gl, const std::vector<std::size_t>& changedTiles) {
    if (changedTiles.empty()) return;
    if (shader_ != 0) gl.glUseProgram(shaderprogramobject_);
    QRect drawn;
    for (const std::size_t index : changedTiles) {
        if (index < texture_.size()) drawn |= drawTile(gl, index);
    }
    if (shader_ != 0) gl.glUseProgram(0);
    openGLView_.frameDrawn(drawn);
}

// The tile's quad at the window's scale; returns the window pixels it covers, whole pixels
// around it.
QRect SkiffRenderer::drawTile(QOpenGLFunctions_2_1& gl, std::size_t index) {
    const RenderScreen& screen = cycle_.renderScreen();
    const float scaleX = zoom_.windowrectangle().width / static_cast<float>(screen.width);
    const float scaleY = zoom_.windowrectangle().height / static_cast<float>(screen.height);
    const TileArea area = screen.drawnTile(index, features_.ragebug);
    const auto x0 = static_cast<float>(area.x);
    const auto y0 = static_cast<float>(area.y);
    const auto u = static_cast<float>(area.width);
    const auto v = static_cast<float>(area.height);
    const float left = x0 * scaleX;
    const float top = y0 * scaleY;
    const float right = (x0 + u) * scaleX;
    const float bottom = (y0 + v) * scaleY;
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
    texturedQuad(gl, left, top, right, bottom, u, v);
    const int pixelLeft = static_cast<int>(std::floor(left));
    const int pixelTop = static_cast<int>(std::floor(top));
    return QRect(pixelLeft, pixelTop, static_cast<int>(std::ceil(right)) - pixelLeft,
                 static_cast<int>(std::ceil(bottom)) - pixelTop);
}

// The tiles of this frame go into the overview: a texture of the window's size, drawn with the
// window's projection. A target that cannot be completed is dropped: this frame draws its tiles
// into the window instead, and the next zoom frame tries again.
void SkiffRenderer::beginOverview(QOpenGLFunctions_2_1& gl) {
    const auto width = static_cast<GLsizei>(zoom_.windowrectangle().width);
    const auto height = static_cast<GLsizei>(zoom_.windowrectangle().height);
    if (fbo_ == 0)
        createOverviewTarget(gl, width, height);
    else
        QOpenGLContext::currentContext()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.glPushAttrib(GL_VIEWPORT_BIT);
    gl.glViewport(0, 0, width, height);
}

void SkiffRenderer::createOverviewTarget(QOpenGLFunctions_2_1& gl, GLsizei width, GLsizei height) {
    QOpenGLFunctions& framebuffers = *QOpenGLContext::currentContext()->functions();
    framebuffers.glGenFramebuffers(1, &fbo_);
    framebuffers.glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.glGenTextures(1, &fborenderbuffer_);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, fborenderbuffer_);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    framebuffers.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_RECTANGLE_ARB,
                                        fborenderbuffer_, 0);
    if (framebuffers.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
    deleteZoomFramebuffer(gl);
    framebuffers.glBindFramebuffer(GL_FRAMEBUFFER, openGLView_.defaultFramebufferObject());
}

// Back to the view's own frame buffer (not 0 on every kind of view).
void SkiffRenderer::endOverview(QOpenGLFunctions_2_1& gl) {
    gl.glPopAttrib();
    QOpenGLContext::currentContext()->functions()->glBindFramebuffer(
        GL_FRAMEBUFFER, openGLView_.defaultFramebufferObject());
}

// The tiles under the zoom rectangle, one window pixel per framebuffer pixel in a zoomed
// direction, scaled in the other. What reaches beyond the inner rectangle the border covers.
void SkiffRenderer::drawZoomedTiles(QOpenGLFunctions_2_1& gl) {
    const RenderScreen& screen = cycle_.renderScreen();
    const SmartZoom::Rectangle& zoom = zoom_.zoomrectangle();
    const SmartZoom::Point& e = zoom_.ew();
    const bool zoomsX = (zoom_.haszoom() & SmartZoom::zoomsX) != 0;
    const bool zoomsY = (zoom_.haszoom() & SmartZoom::zoomsY) != 0;
    const float scaleX = zoom_.windowrectangle().width / static_cast<float>(screen.width);
    const float scaleY = zoom_.windowrectangle().height / static_cast<float>(screen.height);
    if (shader_ != 0) gl.glUseProgram(shaderprogramobject_);
    for (std::size_t index = 0; index < texture_.size(); ++index) {
        const TileArea area = screen.drawnTile(index, features_.ragebug);
        if (!intersect(area, zoom)) continue;
        const auto x0 = static_cast<float>(area.x);
        const auto y0 = static_cast<float>(area.y);
        const auto u = static_cast<float>(area.width);
        const auto v = static_cast<float>(area.height);
        const float left = zoomsX ? x0 - zoom.x + e.x : x0 * scaleX;
        const float right = zoomsX ? e.x + (x0 + u - zoom.x) : (x0 + u) * scaleX;
        const float top = zoomsY ? y0 - zoom.y + e.y : y0 * scaleY;
        const float bottom = zoomsY ? e.y + (y0 + v - zoom.y) : (y0 + v) * scaleY;
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, texture_[index]);
        texturedQuad(gl, left, top, right, bottom, u, v);
    }
    if (shader_ != 0) gl.glUseProgram(0);
}

void SkiffRenderer::drawBorder(QOpenGLFunctions_2_1& gl) {
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, fborenderbuffer_);
    if (userzoomdefaults_.perspective)
        drawPerspectiveBorder(gl);
    else
        drawFlatBorder(gl);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

void SkiffRenderer::drawFlatBorder(QOpenGLFunctions_2_1& gl) {
    switch (zoom_.haszoom()) {
        case SmartZoom::zoomsX:
            flatPieces(gl, zoom_, sideStrips);
            break;
        case SmartZoom::zoomsY:
            flatPieces(gl, zoom_, topAndBottomStrips);
            break;
        default:
            flatPieces(gl, zoom_, surroundingPieces);
            break;
    }
}

void SkiffRenderer::drawPerspectiveBorder(QOpenGLFunctions_2_1& gl) {
    for (const MeshQuad& trapezoid : trapezoids) perspectiveTrapezoid(gl, zoom_, trapezoid);
}

// Black over the border, more opaque at the window's edges than at the inner rectangle.
void SkiffRenderer::drawPassepartout(QOpenGLFunctions_2_1& gl) {
    gl.glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_TEXTURE_RECTANGLE_ARB);
    gl.glShadeModel(GL_SMOOTH);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glBegin(GL_QUADS);
    for (const MeshQuad& trapezoid : trapezoids) {
        for (std::size_t k = 0; k < trapezoid.size(); ++k) {
            const SmartZoom::Point corner = zoom_.windowPoints().*trapezoid[k];
            gl.glColor4f(0, 0, 0, k < 2 ? passepartoutOuterAlpha : passepartoutInnerAlpha);
            gl.glVertex2f(corner.x, corner.y);
        }
    }
    gl.glEnd();
    gl.glPopAttrib();
}

void SkiffRenderer::frameShown() {
    if (contextiskey_) platform::UserActivity::report();
}

// A half-dark box centred in the window with the message's text in white.
void SkiffRenderer::drawOverlay(QOpenGLFunctions_2_1& gl) {
    if (!overlayString_) return;
    const OverlayMessage& message = *overlayString_;
    const OverlayBox box = OverlayBox::around(message.width(), message.height(), zoom_.windowrectangle().width,
                                              zoom_.windowrectangle().height);
    gl.glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    gl.glDisable(GL_TEXTURE_RECTANGLE_ARB);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glColor4f(0, 0, 0, 0.5f);
    gl.glRectf(box.x, box.y, box.x + box.width, box.y + box.height);
    gl.glColor4f(1, 1, 1, 1);
    drawOverlayText(gl, message, box.textX, box.baselineY);
    gl.glPopAttrib();
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
}

// The message's image, made into a texture at its first frame, with its baseline on `baseline`.
void SkiffRenderer::drawOverlayText(QOpenGLFunctions_2_1& gl, const OverlayMessage& message, float left,
                                    float baseline) {
    const QImage& image = message.image();
    gl.glEnable(GL_TEXTURE_RECTANGLE_ARB);
    if (overlayTexture_ == 0) {
        gl.glGenTextures(1, &overlayTexture_);
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, overlayTexture_);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        setUnpackState(gl, 0, imageUnpackAlignment);
        gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, image.constBits());
    } else {
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, overlayTexture_);
    }
    // The image's pixels are premultiplied.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto width = static_cast<float>(image.width());
    const auto height = static_cast<float>(image.height());
    const float top = baseline - message.ascent();
    texturedQuad(gl, left, top, left + width, top + height, width, height);
}

void SkiffRenderer::deleteOverlayTexture() {
    if (overlayTexture_ == 0) return;
    if (QOpenGLFunctions_2_1* gl = hasContext() ? makeCurrent() : nullptr) gl->glDeleteTextures(1, &overlayTexture_);
    overlayTexture_ = 0;
}

// Compositions do not exist here: with no composition support the message is plain text, and on
// a context that claims that support there is no composition to show it.
void SkiffRenderer::startOverlay(const std::optional<std::string>& text) {
    stopOverlay();
    if (!features_.supportsquartcomposer && text) overlayString_.emplace(*text);
    if (!overlayString_) {
        ENGINE_LOG("Could not create composition");
        return;
    }
    overlayTimer_.start(overlayMilliseconds);
    setNeedsDisplay(true);
}

void SkiffRenderer::stopOverlay() {
    overlayTimer_.stop();
    deleteOverlayTexture();
    overlayString_.reset();
}

void SkiffRenderer::overlayTimerFired() {
    stopOverlay();
    setNeedsDisplay(true);
}

std::optional<std::string> SkiffRenderer::overlayText() const {
    if (!overlayString_) return std::nullopt;
    return overlayString_->text();
}

void SkiffRenderer::contextDidChangeSize(const platform::Notification& notification) {
    if (!openglhasbeensetup_) setupOpenGLContext();
    QOpenGLFunctions_2_1* functions = makeCurrent();
    if (!openglhasbeensetup_ || functions == nullptr) return;
    QOpenGLFunctions_2_1& gl = *functions;
    deleteZoomFramebuffer(gl);
    const platform::plist::Value* newSize = notification.userInfo.find(QBXContextDidResizeNotificationNewSize);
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
    gl.glScalef(1, -1, 1);
    gl.glTranslatef(0, -bounds.height, 0);
    gl.glMatrixMode(GL_MODELVIEW);
    setupzoomrectangle();
    const platform::plist::Value* fullscreen = notification.userInfo.find(QBXContextDidResizeNotificationIsFullscreen);
    if (fullscreen != nullptr && fullscreen->toBool())
        startOverlay(overlayTextIn(notification.userInfo));
    else
        stopOverlay();
    render(openGLView_);
}

void SkiffRenderer::contextDidBecomeKey(const platform::Notification&) {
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
    if (QOpenGLFunctions_2_1* gl = hasContext() ? makeCurrent() : nullptr) deleteShaderProgram(*gl);
    shaderprogramobject_ = 0;
    shaderprogramfragment_ = 0;
    deleteOverlayTexture();
    openglhasbeensetup_ = false;
}

void SkiffRenderer::showOverlayString(const platform::Notification& notification) {
    platform::runOnMain([this, &notification] { startOverlay(overlayTextIn(notification.userInfo)); }, true);
}

}  // namespace teleskiff
