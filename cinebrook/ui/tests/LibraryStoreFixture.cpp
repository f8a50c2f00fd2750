/*
 * Writes a library store file holding the playlists and items that were added through the chained
 * `playlist` and `item` calls, so a later start of the program opens on that catalogue. Playlists
 * are inserted first so that items can link to them by title; a single save then writes
 * everything.
 */
#include "LibraryStoreFixture.h"

#include "LibraryObjectModel.h"
#include "ObjectContext.h"
#include "StoreCoordinator.h"

#include <map>
#include <stdexcept>

namespace cinebrook::testing {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectRef;
using platform::objectstore::StoreCoordinator;

namespace {

// Pads the number to eight decimal digits, so 1 becomes "00000001" and 12 becomes "00000012".
QString identifier(std::size_t number) { return QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0')); }

}  // namespace

LibraryStoreFixture& LibraryStoreFixture::playlist(const std::string& title) {
    playlists_.push_back(title);
    return *this;
}

LibraryStoreFixture& LibraryStoreFixture::item(Item item) {
    items_.push_back(std::move(item));
    return *this;
}

void LibraryStoreFixture::write(const std::filesystem::path& storeFile) const {
    std::filesystem::create_directories(storeFile.parent_path());
    auto coordinator = std::make_shared<StoreCoordinator>(makeLibraryObjectModel());
    // The store is made from the library object model and the XML store at that path; when the
    // store cannot be added, the write stops before any object is inserted.
    if (!coordinator->addXmlStore(QString::fromStdString(storeFile.string())))
        throw std::runtime_error("cannot make the store " + storeFile.string());
    ObjectContext context(coordinator);
    std::map<std::string, ObjectRef> playlists;
    // Playlists are numbered from 1 in the order they were added, and each is a plain, collapsed
    // node whose index keeps that order.
    for (std::size_t at = 0; at < playlists_.size(); ++at) {
        ObjectRef node = context.insertObject(u"playlist");
        node->setValue(u"uniqueId", identifier(at + 1));
        node->setValue(u"title", QString::fromStdString(playlists_[at]));
        node->setValue(u"isFolder", false);
        node->setValue(u"isExpand", false);
        node->setValue(u"index", static_cast<int>(at + 1));
        // When two playlists share a title, the later one replaces the earlier in this map, so
        // items link only to the later one.
        playlists[playlists_[at]] = node;
    }
    for (std::size_t at = 0; at < items_.size(); ++at) {
        const Item& described = items_[at];
        ObjectRef record = context.insertObject(u"filelist");
        // Items are numbered from 00000001 as well, separately from the playlists.
        record->setValue(u"uniqueId", identifier(at + 1));
        record->setValue(u"title", QString::fromStdString(described.title));
        record->setValue(u"filePath", QString::fromStdString(described.filePath.string()));
        record->setValue(u"labelColorNo", described.labelColorNo);
        // `at` throws `std::out_of_range` when an item names a playlist title that was never
        // added.
        for (const std::string& title : described.playlists) record->addRelatedObject(u"rlt_playlist", playlists.at(title));
    }
    if (!context.save()) throw std::runtime_error("cannot save the store " + storeFile.string());
}

}  // namespace cinebrook::testing
