/*
 * Picks a movie's thumbnail picture using the settings that fromDefaults reads once, then writes
 * it through the thumbnail store with the box held here.
 */
#include "ThumbnailChoice.h"

#include "MovieAttributeExtension.h"
#include "MovieFile.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"

#include <cstdint>
#include <optional>
#include <string>

namespace cinebrook {

namespace {

// The poster frame as an image that owns its pixels; null when the movie gives no poster.
QImage posterImage(platform::movie::MovieFile& movie) {
    std::string failureReason;
    const std::optional<platform::movie::MovieFrame> frame = movie.posterFrame(failureReason);
    if (!frame) return QImage();
    return QImage(frame->pixels.data(), frame->width, frame->height, static_cast<qsizetype>(frame->stride),
                  QImage::Format_RGB888)
        .copy();
}

}  // namespace

ThumbnailChoice ThumbnailChoice::fromDefaults() {
    return ThumbnailChoice(userDefaultsExtension_::defaultThumbsFrameType(), userDefaultsExtension_::defaultThumbsFrameSec(),
                           userDefaultsExtension_::defaultThumbsSize());
}

int ThumbnailChoice::wholeSeconds(const platform::movie::MovieFile& movie) {
    // Truncates twice: 12.999 s becomes 7799 units, then 12 whole seconds.
    const auto timeValue =
        static_cast<std::int64_t>(movie.facts().durationSeconds * movieAttributeExtension_::movieTimeScale);
    return static_cast<int>(timeValue / movieAttributeExtension_::movieTimeScale);
}

bool ThumbnailChoice::hasPicture(const platform::movie::MovieFile& movie) {
    return movie.facts().displayWidth > 0 && movie.facts().displayHeight > 0;
}

QImage ThumbnailChoice::pictureOf(platform::movie::MovieFile& movie) const {
    // Frame type 0 always takes the poster. Otherwise the whole-second duration must reach the
    // chosen second, so asking for 15 s in a 14.9 s movie (14 whole seconds) also falls back to
    // the poster.
    if (frameType_ != 0 && static_cast<float>(wholeSeconds(movie)) >= frameSec_)
        return movieAttributeExtension_::createMovieFrameImageAtTime(movie, frameSec_);
    return posterImage(movie);
}

bool ThumbnailChoice::writeThumbnail(platform::movie::MovieFile& movie, const QString& thumbsPath) const {
    const QImage picture = pictureOf(movie);
    if (picture.isNull() || thumbsPath.isEmpty()) return false;
    return thumbsExtension_::writeThumbsImageFile(picture, thumbsPath, box_);
}

}  // namespace cinebrook
