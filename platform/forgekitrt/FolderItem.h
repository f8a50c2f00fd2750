#pragma once

#include "Picture.h"

#include <QString>

#include <filesystem>
#include <optional>

namespace forgekit {

// A file or folder by its path, which need not exist.
class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(std::filesystem::path path);

    const std::filesystem::path& path() const;
    FolderItem parent() const;
    FolderItem child(const QString& name) const;
    bool exists() const;

    // The file read as a picture; nothing when it is missing or no readable picture.
    std::optional<Picture> openAsPicture() const;

private:
    std::filesystem::path path_;
};

}  // namespace forgekit
