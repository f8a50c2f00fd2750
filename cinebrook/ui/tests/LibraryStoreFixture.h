#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace cinebrook::testing {

// A catalogue written straight into a store file, for runs of the program that should start
// on a library the user made earlier: playlists at the top level in the order given, and
// items, each with a label colour and the playlists that hold it.
class LibraryStoreFixture {
public:
    struct Item {
        std::string title;
        std::filesystem::path filePath;
        int labelColorNo = 0;
        std::vector<std::string> playlists;  // titles
    };

    LibraryStoreFixture& playlist(const std::string& title);
    LibraryStoreFixture& item(Item item);
    // The store's folder is made when missing. Throws std::runtime_error when the store
    // cannot be written.
    void write(const std::filesystem::path& storeFile) const;

private:
    std::vector<std::string> playlists_;
    std::vector<Item> items_;
};

}  // namespace cinebrook::testing
