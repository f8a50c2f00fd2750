/*
 * Builds the benchmark library in an object context. fill inserts the playlists first and then the
 * given number of filelist items, whose values all derive from the item's index. write wraps that
 * in a new XML-backed store and saves it. Items relate to playlists through rlt_playlist, so the
 * playlists must exist before the items.
 */
#include "LibraryStoreFile.h"

#include "LibraryObjectModel.h"
#include "ObjectContext.h"

#include <QDateTime>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::StoreCoordinator;

constexpr int kPlaylistCount = 20;

std::vector<ObjectRef> addPlaylists(ObjectContext& context) {
    std::vector<ObjectRef> playlists;
    for (int i = 0; i < kPlaylistCount; ++i) {
        ObjectRef playlist = context.insertObject(u"playlist");
        // Ids are one-based and zero-padded to eight digits, so playlist 0 gets 00000001. Items
        // use the same numbering.
        playlist->setValue(u"uniqueId", QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        playlist->setValue(u"title", QStringLiteral("Playlist %1").arg(i));
        playlist->setValue(u"isFolder", false);
        playlist->setValue(u"index", i);
        playlists.push_back(playlist);
    }
    return playlists;
}

}  // namespace

void LibraryStoreFile::fill(ObjectContext& context, int items) {
    const std::vector<ObjectRef> playlists = addPlaylists(context);
    // A fixed instant, so every written store holds the same dates. fileDate steps back one second
    // per item and addDate steps forward one.
    const QDateTime added = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int i = 0; i < items; ++i) {
        ObjectRef item = context.insertObject(u"filelist");
        const QString title = QStringLiteral("Holiday clip %1").arg(i);
        item->setValue(u"uniqueId", QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')));
        item->setValue(u"title", title);
        item->setValue(u"filePath", QStringLiteral("/home/someone/Movies/Trips/%1.mp4").arg(title));
        item->setValue(u"fileTypeName", QString());
        item->setValue(u"fileSize", Q_INT64_C(1500000000) + i);
        item->setValue(u"fileDate", added.addSecs(-i));
        // Runs from 60 to 7259 seconds and wraps only after 7200 items.
        item->setValue(u"playTime", 60 + i % 7200);
        item->setValue(u"imageWidth", 1920);
        item->setValue(u"imageHeight", 1080);
        item->setValue(u"hasImage", true);
        item->setValue(u"labelColorNo", i % 8);
        item->setValue(u"addDate", added.addSecs(i));
        if (i % 10 == 0) item->setValue(u"chapterSet", QStringLiteral("15:30:45"));
        // Every third item joins playlist i % 20. Items 0 and 60 go to playlist 0, item 3 to
        // playlist 3, and item 21 to playlist 1.
        if (i % 3 == 0) item->addRelatedObject(u"rlt_playlist", playlists[static_cast<std::size_t>(i % kPlaylistCount)]);
    }
}

void LibraryStoreFile::write(const QString& path, int items) {
    auto coordinator = std::make_shared<StoreCoordinator>(cinebrook::makeLibraryObjectModel());
    if (!coordinator->addXmlStore(path)) throw std::runtime_error("cannot make a store");
    ObjectContext context(coordinator);
    fill(context, items);
    if (!context.save()) throw std::runtime_error("cannot save a store");
}
