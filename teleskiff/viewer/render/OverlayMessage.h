#pragma once

#include <QFont>
#include <QImage>

#include <string>

namespace teleskiff {

// One overlay message's text, measured in the message font of size 18 and drawn once in white
// on a transparent image (premultiplied RGBA bytes), for the renderer to show as a texture.
class OverlayMessage {
public:
    explicit OverlayMessage(std::string text);

    // The system's message font at 18 pixels.
    static QFont font();

    const std::string& text() const { return text_; }
    // The text's measured size: its advance and the font's line height.
    float width() const { return width_; }
    float height() const { return height_; }
    // The image holds the text with its baseline this far below the image's top edge.
    float ascent() const { return ascent_; }
    const QImage& image() const { return image_; }

private:
    std::string text_;
    float width_ = 0;
    float height_ = 0;
    float ascent_ = 0;
    QImage image_;
};

}  // namespace teleskiff
