/*
 * Groups the given playlists under their parent folders and orders the groups for a submenu, using
 * the tree rules for folders, parents and index order.
 */
#include "PlaylistMenuEntries.h"

#include "PlaylistTreeRules.h"
#include "RecordKeys.h"

#include <algorithm>
#include <set>

namespace cinebrook {

using platform::objectstore::ObjectRef;

namespace {

bool listedBefore(const ObjectRef& a, const ObjectRef& b) {
    const bool aFolder = playlistTreeRules::isFolder(a);
    const bool bFolder = playlistTreeRules::isFolder(b);
    if (aFolder != bFolder) return aFolder;
    return a->stringValue(recordKeys::title).compare(b->stringValue(recordKeys::title), Qt::CaseInsensitive) < 0;
}

}  // namespace

std::vector<PlaylistMenuEntry> playlistMenuEntries(const std::vector<ObjectRef>& playlists) {
    std::vector<ObjectRef> heads;
    std::set<ObjectRef> listed;
    for (const ObjectRef& playlist : playlists) {
        const ObjectRef parent = playlistTreeRules::parentOf(playlist);
        const ObjectRef head = parent ? parent : playlist;
        // The set keeps each head once however many given playlists share it, while the vector
        // keeps first-seen order for the stable sort.
        if (listed.insert(head).second) heads.push_back(head);
    }
    std::stable_sort(heads.begin(), heads.end(), listedBefore);

    const std::set<ObjectRef> given(playlists.begin(), playlists.end());
    std::vector<PlaylistMenuEntry> entries;
    for (const ObjectRef& head : heads) {
        entries.push_back({head, 0, false});
        if (playlistTreeRules::isFolder(head))
            for (const ObjectRef& child : playlistTreeRules::sortedByIndex(head->relatedObjects(recordKeys::children)))
                if (!playlistTreeRules::isFolder(child) && given.count(child)) entries.push_back({child, 1, false});
        // Every group, the last included, ends with a separator mark: P1 at top level and P2, P3
        // in folder F give F, P2, P3 (ends), P1 (ends).
        entries.back().endsGroup = true;
    }
    return entries;
}

}  // namespace cinebrook
