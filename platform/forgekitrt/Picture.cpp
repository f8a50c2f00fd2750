/*
 * Holds one QImage, moved in at construction, and forwards size, image access and equality to it.
 */
#include "Picture.h"

#include <utility>

namespace forgekit {

Picture::Picture(QImage image) : image_(std::move(image)) {}

int Picture::width() const { return image_.width(); }

int Picture::height() const { return image_.height(); }

const QImage& Picture::image() const { return image_; }

bool Picture::operator==(const Picture& other) const { return image_ == other.image_; }

}  // namespace forgekit
