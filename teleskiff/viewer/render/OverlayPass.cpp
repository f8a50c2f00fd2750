/*
 * Shows one overlay message at a time for a fixed time. start() replaces any current message and
 * arms a single-shot timer; when it fires, the message stops and then the expiry callback runs.
 * draw() paints the box and text on each frame. The text's texture is made on the first draw and
 * deleted whenever the message goes or the context is about to go.
 */
#include "OverlayPass.h"

#include "OverlayBox.h"
#include "RenderContext.h"
#include "TexturedQuad.h"
#include "TileTextures.h"

#include <QOpenGLFunctions_2_1>

#include <utility>

namespace teleskiff {

namespace {

constexpr GLint imageUnpackAlignment = 4;

}  // namespace

OverlayPass::OverlayPass(RenderContext& context, int milliseconds, std::function<void()> expired)
    : context_(context), milliseconds_(milliseconds), expired_(std::move(expired)) {
    overlayTimer_.setSingleShot(true);
    overlayTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&overlayTimer_, &QTimer::timeout, &overlayTimer_, [this] { overlayTimerFired(); });
}

bool OverlayPass::start(const std::optional<std::string>& text, bool supportsComposition) {
    // Stopping first drops the previous message and its texture, so a new text never reuses an old
    // image.
    stop();
    // A message exists only when there is text and the context lacks composition support;
    // otherwise nothing is shown and false comes back.
    if (!supportsComposition && text) overlayString_.emplace(*text);
    if (!overlayString_) return false;
    overlayTimer_.start(milliseconds_);
    return true;
}

void OverlayPass::stop() {
    overlayTimer_.stop();
    deleteOverlayTexture();
    overlayString_.reset();
}

void OverlayPass::overlayTimerFired() {
    // The message goes before the callback runs, so whatever the callback starts no longer sees it
    // shown.
    stop();
    expired_();
}

std::optional<std::string> OverlayPass::text() const {
    if (!overlayString_) return std::nullopt;
    return overlayString_->text();
}

// A half-dark box centred in the window with the message's text in white.
void OverlayPass::draw(QOpenGLFunctions_2_1& gl, float windowWidth, float windowHeight) {
    if (!overlayString_) return;
    const OverlayMessage& message = *overlayString_;
    const OverlayBox box = OverlayBox::around(message.width(), message.height(), windowWidth, windowHeight);
    // Saves the current colour, enable flags and blend function, which the box and text change.
    // The texture binding is not among these bits, hence the unbind after the pop.
    gl.glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, 0);
    // The box is drawn without a texture.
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
void OverlayPass::drawOverlayText(QOpenGLFunctions_2_1& gl, const OverlayMessage& message, float left,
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
        // Row length 0 and alignment 4 fit the image's rows of 4-byte pixels.
        TileTextures::setUnpackState(gl, 0, imageUnpackAlignment);
        gl.glTexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, image.constBits());
    } else {
        gl.glBindTexture(GL_TEXTURE_RECTANGLE_ARB, overlayTexture_);
    }
    // The image's pixels are premultiplied.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const auto width = static_cast<float>(image.width());
    const auto height = static_cast<float>(image.height());
    // The image holds its baseline at the ascent below its top, so its top goes that far above
    // `baseline`.
    const float top = baseline - message.ascent();
    texturedQuad(gl, left, top, left + width, top + height, width, height);
}

void OverlayPass::deleteOverlayTexture() {
    if (overlayTexture_ == 0) return;
    // Without a live context the name is only dropped, since the texture went with the context.
    if (QOpenGLFunctions_2_1* gl = context_.makeCurrentIfAny()) gl->glDeleteTextures(1, &overlayTexture_);
    overlayTexture_ = 0;
}

}  // namespace teleskiff
