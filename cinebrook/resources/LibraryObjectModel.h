#pragma once

#include "ObjectModel.h"

#include <memory>

namespace cinebrook {

// The catalogue's entities: "filelist" (library items), "playlist" (playlists and folders)
// and "applist" (open-with applications), with the relations rlt_playlist <-> rlt_filelist
// and parent <-> children. No delete rules: every deletion is explicit.
std::shared_ptr<const platform::objectstore::ObjectModel> makeLibraryObjectModel();

}  // namespace cinebrook
