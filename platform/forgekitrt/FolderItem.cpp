/*
 * Wraps a path: parent and child build new items without touching the disk, while exists and
 * openAsPicture query the file system.
 */
#include "FolderItem.h"

#include <QImage>

#include <system_error>
#include <utility>

namespace forgekit {

FolderItem::FolderItem(std::filesystem::path path) : path_(std::move(path)) {}

const std::filesystem::path& FolderItem::path() const { return path_; }

FolderItem FolderItem::parent() const { return FolderItem(path_.parent_path()); }

FolderItem FolderItem::child(const QString& name) const {
    return FolderItem(path_ / std::filesystem::path(name.toStdString()));
}

bool FolderItem::exists() const {
    std::error_code ignored;
    // An empty path counts as missing, and a file system error counts as missing instead of
    // throwing.
    return !path_.empty() && std::filesystem::exists(path_, ignored);
}

std::optional<Picture> FolderItem::openAsPicture() const {
    QImage image;
    // Folders are refused before QImage tries to load the path.
    if (!std::filesystem::is_regular_file(path_) || !image.load(QString::fromStdString(path_.string())))
        return std::nullopt;
    return Picture(std::move(image));
}

}  // namespace forgekit
