/*
 * Gathers one path's facts in a single pass: it resolves the path, reads the file attributes, then
 * opens the file once as a movie that supplies the duration, picture size and title and, when
 * asked, the thumbnail.
 */
#include "ImportedFileFacts.h"

#include "FileAttributeExtension.h"
#include "MovieFile.h"
#include "ThumbnailChoice.h"

#include <QFileInfo>

#include <memory>
#include <string>

namespace cinebrook {

namespace {

// A value that is not a date gives a null QDateTime. Seconds become truncated UTC milliseconds, so
// 1.5 s after 1970 gives 1500 ms.
QDateTime dateOf(const platform::plist::Value& value) {
    const platform::plist::Date* date = value.asDate();
    if (!date) return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date->secondsSince1970 * 1000.0), Qt::UTC);
}

}  // namespace

ImportedFileFacts ImportedFileFacts::gather(const QString& path, const ThumbnailChoice& thumbnail, const QString& thumbsPath) {
    ImportedFileFacts facts;
    // An alias that cannot be resolved leaves the path as given.
    facts.resolvedPath = fileAttributeExtension_::resolveAliasFileWithPath(path).value_or(path);
    facts.shownName = QFileInfo(facts.resolvedPath).fileName();
    // The title starts as the file name and is replaced further down only by a non-empty movie
    // title.
    facts.title = facts.shownName;
    const platform::plist::Dictionary attributes = fileAttributeExtension_::getFileAttribute(facts.resolvedPath);
    facts.exists = attributes.at("fileExist").toBool();
    if (facts.exists) {
        facts.fileTypeName = QString::fromStdString(attributes.at("fileTypeName").toString());
        // The store keeps 64 bits, so files of 2 GiB and more keep their true size.
        facts.fileSize = QFileInfo(facts.resolvedPath).size();
        facts.fileDate = dateOf(attributes.at("fileDate"));
    }

    std::string failureReason;
    const std::unique_ptr<platform::movie::MovieFile> movie =
        platform::movie::MovieFile::open(facts.resolvedPath.toStdString(), failureReason);
    // A file that does not open as a movie keeps every movie field at zero and gets no thumbnail.
    if (!movie) return facts;
    facts.opensAsMovie = true;
    facts.playTime = ThumbnailChoice::wholeSeconds(*movie);
    facts.imageWidth = movie->facts().displayWidth;
    facts.imageHeight = movie->facts().displayHeight;
    facts.hasImage = ThumbnailChoice::hasPicture(*movie);
    if (movie->facts().title && !movie->facts().title->empty()) facts.title = QString::fromStdString(*movie->facts().title);
    // The thumbnail reuses the movie already open. Its result is not kept, so a failed write
    // changes none of the facts.
    if (!thumbsPath.isEmpty() && facts.hasImage) thumbnail.writeThumbnail(*movie, thumbsPath);
    return facts;
}

}  // namespace cinebrook
