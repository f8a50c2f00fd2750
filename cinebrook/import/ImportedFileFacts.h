#pragma once

#include <QDateTime>
#include <QString>

namespace cinebrook {

class ThumbnailChoice;

// What one accepted path gives its new record, gathered off the main thread: the path
// resolved again, its file attributes, whether it opens as a movie and that movie's facts.
// Gathering also writes the thumbnail when one is wanted, so the movie is opened once.
struct ImportedFileFacts {
    // Any thread. thumbsPath is the item's thumbnail file, or "" when no thumbnail is to be made.
    static ImportedFileFacts gather(const QString& path, const ThumbnailChoice& thumbnail, const QString& thumbsPath);

    QString resolvedPath;
    QString title;  // the display name, or the movie's own title when it carries one
    QString shownName;  // the display name, shown by the progress window
    bool exists = false;
    QString fileTypeName;
    qint64 fileSize = 0;
    QDateTime fileDate;
    bool opensAsMovie = false;
    int playTime = 0;
    int imageWidth = 0;
    int imageHeight = 0;
    bool hasImage = false;
};

}  // namespace cinebrook
