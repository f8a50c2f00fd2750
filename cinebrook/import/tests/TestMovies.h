#pragma once

#include <QImage>

#include <filesystem>
#include <string>

namespace cinebrook::testing {

// A file of the "cinebrook_movies" fixture (see CinebrookMovies.cmake).
std::filesystem::path testMovie(const std::string& name);

// The movie's frame at that second as an image, as the import hands it to the stores;
// null when the movie cannot be read or has no picture.
QImage movieFrameImage(const std::filesystem::path& movie, double seconds);

// The interlace method byte of a PNG file's header (0 none, 1 Adam7); -1 when unreadable.
int pngInterlaceMethod(const QString& path);

}  // namespace cinebrook::testing
