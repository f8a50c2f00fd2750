#pragma once

#include <QImage>
#include <QSize>

namespace platform::movie {
class MovieFile;
}

namespace cinebrook {

// Which picture of a movie becomes its thumbnail, and the box it is shrunk into: read from the
// preferences once per run on the main thread, then used by any thread.
class ThumbnailChoice {
public:
    static ThumbnailChoice fromDefaults();  // main thread
    ThumbnailChoice(int frameType, float frameSec, QSize box) : frameType_(frameType), frameSec_(frameSec), box_(box) {}

    // The frame at the chosen second when a time is chosen and the movie lasts that long, else
    // the poster frame. Null when the movie gives none.
    QImage pictureOf(platform::movie::MovieFile& movie) const;
    // Writes the movie's picture to the thumbnail file at thumbsPath; false when there was no
    // picture or the write failed.
    bool writeThumbnail(platform::movie::MovieFile& movie, const QString& thumbsPath) const;

    // The duration as the movie's time value over its time scale, truncated.
    static int wholeSeconds(const platform::movie::MovieFile& movie);
    static bool hasPicture(const platform::movie::MovieFile& movie);

private:
    int frameType_;
    float frameSec_;
    QSize box_;
};

}  // namespace cinebrook
