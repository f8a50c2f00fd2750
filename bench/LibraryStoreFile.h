#pragma once

#include <QString>

namespace platform::objectstore {
class ObjectContext;
}

// The library store the Cinebrook benchmarks measure against: 20 playlists and the given number
// of items, each a 1080p movie with a title, a path, sizes, dates and a label, one in ten with
// chapters, one in three in a playlist. One place, so that every benchmark of a library of
// 100,000 items means the same library.
class LibraryStoreFile {
public:
    // Adds the playlists and items to the context without saving it.
    static void fill(platform::objectstore::ObjectContext& context, int items);
    // Makes a store at the path (its folder must exist) holding that library, saved. Throws
    // std::runtime_error when the store cannot be made or saved.
    static void write(const QString& path, int items);
};
