/*
 * Implements the playlist tree's rules over "playlist" records by reading their folder flag,
 * parent link, children and index, and writing only the index, in renumberAfterMove.
 */
#include "PlaylistTreeRules.h"

#include "RecordKeys.h"

#include <algorithm>

namespace cinebrook::playlistTreeRules {

bool isFolder(const ObjectRef& node) { return node && node->boolValue(recordKeys::isFolder); }

ObjectRef parentOf(const ObjectRef& node) { return node ? node->relatedObject(recordKeys::parent) : nullptr; }

bool isSameOrInside(const ObjectRef& ancestor, const ObjectRef& node) {
    if (!ancestor) return false;
    // Walks from node up through its parents until the top level.
    for (ObjectRef step = node; step; step = parentOf(step))
        if (step == ancestor) return true;
    return false;
}

namespace {

void collectPlaylists(const ObjectRef& node, std::vector<ObjectRef>& playlists) {
    if (!isFolder(node)) {
        playlists.push_back(node);
        return;
    }
    // Children are visited in the order relatedObjects gives, not by index.
    for (const ObjectRef& child : node->relatedObjects(recordKeys::children)) collectPlaylists(child, playlists);
}

}  // namespace

std::vector<ObjectRef> playlistsBeneath(const ObjectRef& node) {
    std::vector<ObjectRef> playlists;
    if (node) collectPlaylists(node, playlists);
    return playlists;
}

qint64 maxIndex(const std::vector<ObjectRef>& nodes, const ObjectRef& skip) {
    // Starting at 0 means negative indexes and an empty list both give 0.
    qint64 highest = 0;
    for (const ObjectRef& node : nodes)
        if (node != skip) highest = std::max(highest, node->integerValue(recordKeys::index));
    return highest;
}

std::vector<ObjectRef> sortedByIndex(std::vector<ObjectRef> nodes) {
    std::stable_sort(nodes.begin(), nodes.end(), [](const ObjectRef& a, const ObjectRef& b) {
        return a->integerValue(recordKeys::index) < b->integerValue(recordKeys::index);
    });
    return nodes;
}

bool canMoveNode(const ObjectRef& dragged, const ObjectRef& target, int position) {
    if (!dragged) return false;
    // On a target: refused for a playlist or the top level, for the dragged node itself or its
    // descendants, and for its current parent, where nothing would change.
    if (position == dropOnTarget &&
        (!isFolder(target) || isSameOrInside(dragged, target) || target == parentOf(dragged)))
        return false;
    // Between rows: a folder never goes inside itself.
    if (isFolder(dragged) && isSameOrInside(dragged, target)) return false;
    return true;
}

bool canDropItems(const ObjectRef& target, int position) {
    return position == dropOnTarget && target && !isFolder(target);
}

void renumberAfterMove(const ObjectRef& node, bool sameParent, int position, const std::vector<ObjectRef>& siblings) {
    const std::vector<ObjectRef> ordered = sortedByIndex(siblings);
    if (sameParent) {
        const auto place = std::find(ordered.begin(), ordered.end(), node) - ordered.begin();
        // The node's own old slot counts in the position before the move, so a later target shifts
        // down by one: with A, B, C, D, A dropped at 3 gives 2.
        if (position > place) --position;
    }
    // The others take 0, 1, 2, ... in their order, leaving out the moved node's number.
    qint64 last = -1;
    for (const ObjectRef& sibling : ordered) {
        if (sibling == node) {
            sibling->setValue(recordKeys::index, position);
            continue;
        }
        // Continuing that example: B takes 0, C takes 1, D skips 2 and takes 3, leaving A between
        // C and D.
        last = last + 1 == position ? last + 2 : last + 1;
        sibling->setValue(recordKeys::index, last);
    }
}

}  // namespace cinebrook::playlistTreeRules
