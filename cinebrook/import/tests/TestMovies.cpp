#include "TestMovies.h"

#include "MovieFile.h"

#include <QFile>

// Where the build put the folder of test movies (defined in a source the build makes).
extern const char* const cinebrookTestMovies;

namespace cinebrook::testing {

std::filesystem::path testMovie(const std::string& name) { return std::filesystem::path(cinebrookTestMovies) / name; }

QImage movieFrameImage(const std::filesystem::path& movie, double seconds) {
    std::string reason;
    auto file = platform::movie::MovieFile::open(movie, reason);
    if (!file) return {};
    auto frame = file->frameAt(seconds, reason);
    if (!frame) return {};
    return QImage(frame->pixels.data(), frame->width, frame->height, static_cast<qsizetype>(frame->stride),
                  QImage::Format_RGB888)
        .copy();
}

// Signature (8), IHDR length and type (8), width, height (8), depth, colour type,
// compression, filter: the interlace method is byte 28.
int pngInterlaceMethod(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    const QByteArray head = file.read(29);
    if (head.size() < 29 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR") return -1;
    return static_cast<unsigned char>(head[28]);
}

}  // namespace cinebrook::testing
