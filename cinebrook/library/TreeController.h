#pragma once

#include "ObjectContext.h"

#include <QObject>
#include <QString>

#include <vector>

namespace cinebrook {

// The records of one entity as a tree for views: the top level is every record without a
// parent, a node's children are the records whose parent it is (the inverse of its children
// relation), both in the sort order. Keeps a selection of nodes; deleted nodes leave it. Views repaint on the signals.
class TreeController : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    TreeController(QString entityName, QString parentKey, QObject* parent = nullptr);
    ~TreeController() override;

    const QString& entityName() const { return entityName_; }
    void setContext(platform::objectstore::ObjectContext* context);
    platform::objectstore::ObjectContext* context() const { return context_; }

    void setSortDescriptors(std::vector<platform::objectstore::SortDescriptor> descriptors);
    const std::vector<platform::objectstore::SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }

    std::vector<ObjectRef> rootObjects() const;
    std::vector<ObjectRef> childObjects(const ObjectRef& node) const;

    std::vector<ObjectRef> selectedObjects() const { return selected_; }
    // Nodes of other entities or contexts and deleted nodes are left out.
    void setSelectedObjects(const std::vector<ObjectRef>& nodes);

signals:
    void arrangedObjectsChanged();
    void selectionChanged();

private:
    std::vector<ObjectRef> nodesUnder(const ObjectRef& parent) const;  // null: top level
    void contextChanged(const platform::objectstore::ObjectChanges& changes);

    QString entityName_;
    QString parentKey_;
    platform::objectstore::ObjectContext* context_ = nullptr;
    platform::objectstore::ObjectContext::Token observerToken_ = 0;
    std::vector<platform::objectstore::SortDescriptor> sortDescriptors_;
    std::vector<ObjectRef> selected_;
};

}  // namespace cinebrook
