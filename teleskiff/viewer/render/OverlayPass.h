#pragma once

#include "OverlayMessage.h"

#include <QtGui/qopengl.h>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

class QOpenGLFunctions_2_1;

namespace teleskiff {

class RenderContext;

// An overlay message over the frame: a text in a half-dark box centred in the window for a few
// seconds, its image kept as a texture from its first frame until the message goes. Main thread
// only.
class OverlayPass {
public:
    // `expired` runs when a message's time is up, after it went.
    OverlayPass(RenderContext& context, int milliseconds, std::function<void()> expired);
    OverlayPass(const OverlayPass&) = delete;
    OverlayPass& operator=(const OverlayPass&) = delete;

    // Replaces what is shown. Compositions do not exist here: with no composition support the
    // message is plain text, and on a context that claims that support there is no composition to
    // show it. False when nothing is shown.
    bool start(const std::optional<std::string>& text, bool supportsComposition);
    void stop();
    bool shown() const { return overlayTimer_.isActive(); }
    std::optional<std::string> text() const;

    void draw(QOpenGLFunctions_2_1& gl, float windowWidth, float windowHeight);
    // The message's texture goes (with the context, or before it); the next frame makes it again.
    void deleteOverlayTexture();

private:
    void drawOverlayText(QOpenGLFunctions_2_1& gl, const OverlayMessage& message, float left, float baseline);
    void overlayTimerFired();

    RenderContext& context_;
    int milliseconds_;
    std::function<void()> expired_;
    QTimer overlayTimer_;
    std::optional<OverlayMessage> overlayString_;
    GLuint overlayTexture_ = 0;
};

}  // namespace teleskiff
