#pragma once

#include "ManagedObject.h"

#include <QtGlobal>

#include <vector>

namespace cinebrook {

// What the playlist tree decides about its nodes, apart from any view: which playlists a
// node stands for, where a node may be dropped and how siblings are numbered after a move.
// Nodes are "playlist" records; a null node is the top level.
namespace playlistTreeRules {

using ObjectRef = platform::objectstore::ObjectRef;

// A drop between rows names the position among the target's children; this one a drop on
// the target itself.
inline constexpr int dropOnTarget = -1;

bool isFolder(const ObjectRef& node);
ObjectRef parentOf(const ObjectRef& node);
// True when `node` is `ancestor` or lies anywhere beneath it; false when either is null.
bool isSameOrInside(const ObjectRef& ancestor, const ObjectRef& node);
// A playlist gives itself; a folder every playlist beneath it at any depth (sub-folders are
// descended, not listed); an empty folder nothing.
std::vector<ObjectRef> playlistsBeneath(const ObjectRef& node);
// The highest "index" among the nodes other than `skip`; 0 when none is above 0.
qint64 maxIndex(const std::vector<ObjectRef>& nodes, const ObjectRef& skip);
// The nodes in "index" order; equal indexes keep their order.
std::vector<ObjectRef> sortedByIndex(std::vector<ObjectRef> nodes);

// Whether a dragged node may be moved to the target (on it, or between its children).
bool canMoveNode(const ObjectRef& dragged, const ObjectRef& target, int position);
// Whether library items or files may be dropped there: on a playlist only.
bool canDropItems(const ObjectRef& target, int position);

// Renumbers `siblings` (the moved node's new siblings, the node among them, in any order)
// from 0 after `node` was dropped at `position` between them. When it stayed under the same
// parent, the position is compared with the node's place among them before the move.
void renumberAfterMove(const ObjectRef& node, bool sameParent, int position, const std::vector<ObjectRef>& siblings);

}  // namespace playlistTreeRules
}  // namespace cinebrook
