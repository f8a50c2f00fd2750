/*
 * Presents the tree controller's playlist nodes as a one-column Qt item model. Each Node owns its
 * children, and each model index carries a pointer to its Node. byObject_ maps every object to its
 * Node, so indexOf needs only one lookup. buildRoot copies the controller's tree, and index() must
 * then fill in parent links, rows and the map before any index is used. When the controller
 * reports a change, follow either repaints the rows or resets the whole model.
 */
#include "PlaylistTreeModel.h"

#include "ItemRoles.h"
#include "ItemToolTip.h"
#include "PlaylistIcon.h"
#include "RecordKeys.h"
#include "TreeController.h"

namespace cinebrook {

PlaylistTreeModel::PlaylistTreeModel(TreeController& treeController, QObject* parent)
    : QAbstractItemModel(parent), treeController_(treeController), root_(buildRoot()) {
    // Parent links, rows and byObject_ must be filled before the first index is made, because
    // parent() and indexOf read them.
    index(*root_);
    connect(&treeController_, &TreeController::arrangedObjectsChanged, this, [this] { follow(); });
}

PlaylistTreeModel::~PlaylistTreeModel() = default;

// The returned root stands for the top level and has no object; the controller's root objects
// become its children, and each child's subtree is added below it.
std::unique_ptr<PlaylistTreeModel::Node> PlaylistTreeModel::buildRoot() const {
    auto root = std::make_unique<Node>();
    for (const ObjectRef& object : treeController_.rootObjects()) {
        auto child = std::make_unique<Node>();
        child->object = object;
        root->children.push_back(std::move(child));
    }
    for (auto& child : root->children) addChildren(*child);
    return root;
}

void PlaylistTreeModel::addChildren(Node& node) const {
    for (const ObjectRef& object : treeController_.childObjects(node.object)) {
        auto child = std::make_unique<Node>();
        child->object = object;
        node.children.push_back(std::move(child));
    }
    for (auto& child : node.children) addChildren(*child);
}

// Compares object identity and child count node by node, so any insert, delete, move or reorder
// gives false, while a retitle gives true.
bool PlaylistTreeModel::sameShape(const Node& a, const Node& b) {
    if (a.object != b.object || a.children.size() != b.children.size()) return false;
    for (std::size_t at = 0; at < a.children.size(); ++at)
        if (!sameShape(*a.children[at], *b.children[at])) return false;
    return true;
}

void PlaylistTreeModel::index(Node& node) {
    for (std::size_t at = 0; at < node.children.size(); ++at) {
        Node& child = *node.children[at];
        child.parent = &node;
        child.row = static_cast<int>(at);
        byObject_[child.object.get()] = &child;
        index(child);
    }
}

void PlaylistTreeModel::follow() {
    std::unique_ptr<Node> rebuilt = buildRoot();
    if (sameShape(*rebuilt, *root_)) {
        // Titles, label colours and folder flags may have changed: repaint every row.
        std::vector<Node*> pending{root_.get()};
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            if (!node->children.empty())
                emit dataChanged(createIndex(0, 0, node->children.front().get()),
                                 createIndex(static_cast<int>(node->children.size()) - 1, 0, node->children.back().get()));
            for (auto& child : node->children) pending.push_back(child.get());
        }
        return;
    }
    // The old Nodes are freed only inside the reset, so views drop their indexes before those
    // indexes dangle. The map is cleared because it points into the freed tree.
    beginResetModel();
    root_ = std::move(rebuilt);
    byObject_.clear();
    index(*root_);
    endResetModel();
}

PlaylistTreeModel::Node* PlaylistTreeModel::nodeFor(const QModelIndex& index) const {
    // An invalid index stands for the hidden root, so the top-level rows are the root's children.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

PlaylistTreeModel::ObjectRef PlaylistTreeModel::nodeAt(const QModelIndex& index) const {
    return index.isValid() ? nodeFor(index)->object : nullptr;
}

QModelIndex PlaylistTreeModel::indexOf(const ObjectRef& node) const {
    // A null node, or one not in the tree, gives an invalid index, which is the top level.
    const auto found = node ? byObject_.find(node.get()) : byObject_.end();
    return found == byObject_.end() ? QModelIndex() : createIndex(found->second->row, 0, found->second);
}

void PlaylistTreeModel::setSelectedNode(const ObjectRef& node) {
    if (node == selectedNode_) return;
    const QModelIndex before = indexOf(selectedNode_);
    selectedNode_ = node;
    // Repaints only the label colour of the old and the new row; either one may be missing from
    // the tree and is then skipped.
    for (const QModelIndex& changed : {before, indexOf(node)})
        if (changed.isValid()) emit dataChanged(changed, changed, {itemRoles::labelColorNoRole});
}

QModelIndex PlaylistTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = nodeFor(parent);
    // Only column 0 exists; a row outside 0 to children-1 gives an invalid index.
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex PlaylistTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const Node* parent = nodeFor(child)->parent;
    // Top-level rows report an invalid parent rather than an index for the root.
    if (!parent || parent == root_.get()) return {};
    return createIndex(parent->row, 0, const_cast<Node*>(parent));
}

int PlaylistTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) return 0;
    return static_cast<int>(nodeFor(parent)->children.size());
}

int PlaylistTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool PlaylistTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return !root_->children.empty();
    // Folders report children even when empty, so the view draws an expander; playlists never
    // report any.
    return nodeFor(parent)->object->boolValue(recordKeys::isFolder);
}

QVariant PlaylistTreeModel::data(const QModelIndex& index, int role) const {
    const ObjectRef node = nodeAt(index);
    if (!node) return {};
    switch (role) {
    case itemRoles::titleRole:
    case Qt::EditRole:
        return node->stringValue(recordKeys::title);
    case Qt::ToolTipRole:
        return itemToolTip::literalToolTip(node->stringValue(recordKeys::title));
    case itemRoles::iconRole:
        return playlistIcon_::playlistIcon(node->boolValue(recordKeys::isFolder) ? playlistIcon_::iconFolder
                                                                                 : playlistIcon_::iconPlaylist);
    case itemRoles::labelColorNoRole:
        // The selected row gets 0 here; every other row gets its stored label colour number.
        return node == selectedNode_ ? 0 : static_cast<int>(node->integerValue(recordKeys::labelColorNo));
    default:
        return {};
    }
}

bool PlaylistTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const ObjectRef node = nodeAt(index);
    if (!node || role != Qt::EditRole) return false;
    return node->setValue(recordKeys::title, value.toString());
}

Qt::ItemFlags PlaylistTreeModel::flags(const QModelIndex& index) const {
    // An invalid index stands for the top level, which accepts drops even though it is not itself
    // a row.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

}  // namespace cinebrook
