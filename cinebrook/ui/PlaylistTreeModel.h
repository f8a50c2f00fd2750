#pragma once

#include "ManagedObject.h"

#include <QAbstractItemModel>

#include <memory>
#include <unordered_map>
#include <vector>

namespace cinebrook {

class TreeController;

// The playlist nodes of the tree controller as one title column for the playlist tree, with
// the roles of ItemRoles.h: the title (edited into the node's "title"), "icon_folder" or
// "icon_playlist", and the label colour of every row but the selected one. A folder always
// has children to show, also when it is empty. Follows the controller: a change that keeps
// every node in place repaints; any other change rebuilds the rows (the view keeps its
// expanded folders and selection by node across it).
class PlaylistTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    explicit PlaylistTreeModel(TreeController& treeController, QObject* parent = nullptr);
    ~PlaylistTreeModel() override;

    ObjectRef nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const ObjectRef& node) const;
    // The row drawn as selected shows no label colour.
    void setSelectedNode(const ObjectRef& node);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Node {
        ObjectRef object;
        Node* parent = nullptr;
        int row = 0;
        std::vector<std::unique_ptr<Node>> children;
    };

    void follow();
    std::unique_ptr<Node> buildRoot() const;
    void addChildren(Node& node) const;
    static bool sameShape(const Node& a, const Node& b);
    void index(Node& node);
    Node* nodeFor(const QModelIndex& index) const;

    TreeController& treeController_;
    std::unique_ptr<Node> root_;
    std::unordered_map<const platform::objectstore::ManagedObject*, Node*> byObject_;
    ObjectRef selectedNode_;
};

}  // namespace cinebrook
