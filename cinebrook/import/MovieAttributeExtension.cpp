/*
 * Gives content types and frame images from a movie file, with times converted to the 1/600 s
 * scale before a frame is asked for. Types come from the MIME database by name and content, and
 * the movie is opened only to tell protected MPEG-4 members apart.
 */
#include "MovieAttributeExtension.h"

#include "Log.h"
#include "MovieFile.h"
#include "NotificationCenter.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace cinebrook::movieAttributeExtension_ {

namespace {

// The duration in movie units, truncated: 10.5 s gives 6300.
std::int64_t durationValue(const platform::movie::MovieFile& movie) {
    return static_cast<std::int64_t>(movie.facts().durationSeconds * movieTimeScale);
}

// Non-finite times are settled before the cast, because converting them to an integer is
// undefined: +infinity gives the end, NaN and -infinity give 0. Otherwise 2.5 s gives 1500 units,
// and 20 s in a 10 s movie is clamped to 6000.
std::int64_t wantedValue(float sec, std::int64_t duration) {
    const float scaled = static_cast<float>(movieTimeScale) * sec;
    if (!std::isfinite(scaled)) return scaled > 0 ? duration : 0;
    const auto value = static_cast<std::int64_t>(scaled);
    return std::clamp<std::int64_t>(value, 0, duration);
}

// The first image only borrows the frame's pixels, so the copy lets the result outlive the frame.
QImage imageOf(const platform::movie::MovieFrame& frame) {
    const QImage borrowed(frame.pixels.data(), frame.width, frame.height, static_cast<qsizetype>(frame.stride),
                          QImage::Format_RGB888);
    return borrowed.copy();
}

// A type counts when it is, or inherits, one of these three MIME types.
bool isMpeg4Family(const QMimeType& type) {
    for (const char* name : {"video/mp4", "video/quicktime", "audio/mp4"})
        if (type.inherits(QString::fromLatin1(name))) return true;
    return false;
}

}  // namespace

QString contentTypeOfFile(const QString& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid()) return QString();
    if (!isMpeg4Family(type)) return type.name();
    std::string failureReason;
    const auto movie = platform::movie::MovieFile::open(path.toStdString(), failureReason);
    // A movie that fails to open keeps the plain type name.
    if (movie && movie->carriesEncryptedSamples()) return protectedMpeg4ContentType;
    return type.name();
}

QString contentTypeOfFile(const QString& path, platform::movie::MovieFile& movie) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid()) return QString();
    if (isMpeg4Family(type) && movie.carriesEncryptedSamples()) return protectedMpeg4ContentType;
    return type.name();
}

QImage createMovieFrameImageAtTime(platform::movie::MovieFile& movie, float sec) {
    const std::int64_t value = wantedValue(sec, durationValue(movie));
    std::string failureReason;
    const std::optional<platform::movie::MovieFrame> frame =
        movie.frameAt(static_cast<double>(value) / movieTimeScale, failureReason);
    if (!frame) {
        platform::logMessage("No frame at %.3f s: %s", static_cast<double>(sec), failureReason.c_str());
        return QImage();
    }
    return imageOf(*frame);
}

void postMovieProcDidChangedNotification(bool isStarted) {
    platform::NotificationCenter::defaultCenter().post(isStarted ? "movieProcDidStarted" : "movieProcDidStopped",
                                                       nullptr);
}

}  // namespace cinebrook::movieAttributeExtension_
