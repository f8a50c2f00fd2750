#pragma once

#include "ManagedObject.h"

#include <vector>

namespace cinebrook {

// One line of a playlist submenu: a top-level playlist or a folder heading (indentation 0),
// or a playlist listed below its folder (indentation 1). `endsGroup` marks the line after
// which a separator follows.
struct PlaylistMenuEntry {
    platform::objectstore::ObjectRef node;
    int indentation = 0;
    bool endsGroup = false;
};

// The lines of a playlist submenu over the given playlists: every one without a parent, and
// every folder that is the direct parent of one, each once; folders first, then by title
// without regard to case; below a folder its child playlists among the given ones in "index"
// order. A folder that holds only folders is not listed.
std::vector<PlaylistMenuEntry> playlistMenuEntries(const std::vector<platform::objectstore::ObjectRef>& playlists);

}  // namespace cinebrook
