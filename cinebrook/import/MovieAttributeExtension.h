#pragma once

#include <QImage>
#include <QString>

namespace platform::movie {
class MovieFile;
}

namespace cinebrook {

// Frame images of a movie and the notifications that bracket an operation on the movie
// being played. The notification is for the main thread; the rest touches only the movie and
// file it is given, so the import's workers use it too.
namespace movieAttributeExtension_ {

// Movie times are counted in units of 1/600 s, the scale the wanted time is computed in.
constexpr int movieTimeScale = 600;

// The frame shown at that second: the time is counted in movie units in single precision
// and truncated, a time past the end gives the last frame and a negative time the first.
// A null image when the movie gives none.
QImage createMovieFrameImageAtTime(platform::movie::MovieFile& movie, float sec);

// The content type the import compares against to leave protected movies out.
inline const QString protectedMpeg4ContentType = QStringLiteral("com.apple.protected-mpeg-4-video");

// The file's content type by its name and content; an MPEG-4 family movie whose samples are
// encrypted is a protected one. "" when nothing is known of the file.
QString contentTypeOfFile(const QString& path);
// The same for a file already open as that movie, which is read instead of opening it again.
QString contentTypeOfFile(const QString& path, platform::movie::MovieFile& movie);

// true posts "movieProcDidStarted", false "movieProcDidStopped", without an object.
void postMovieProcDidChangedNotification(bool isStarted);

}  // namespace movieAttributeExtension_
}  // namespace cinebrook
