/*
 * Presents one entity's records as a tree by fetching, for each node, the records whose parent key
 * equals it, sorted by the current descriptors. It listens to its object context and turns any
 * change that touches its entity into a refresh signal and a fresh check of the selection. Setting
 * a context replaces the listener and clears the selection.
 */
#include "TreeController.h"

#include <algorithm>

namespace cinebrook {

using platform::objectstore::ObjectChanges;
using platform::objectstore::ObjectContext;
using platform::objectstore::Predicate;

TreeController::TreeController(QString entityName, QString parentKey, QObject* parent)
    : QObject(parent), entityName_(std::move(entityName)), parentKey_(std::move(parentKey)) {}

TreeController::~TreeController() {
    // Unregisters so that the context never calls back into a destroyed controller.
    if (context_) context_->removeChangeObserver(observerToken_);
}

void TreeController::setContext(ObjectContext* context) {
    if (context_) context_->removeChangeObserver(observerToken_);
    context_ = context;
    if (context_)
        observerToken_ = context_->addChangeObserver([this](const ObjectChanges& changes) { contextChanged(changes); });
    // Nodes from the previous context are dropped.
    setSelectedObjects({});
    emit arrangedObjectsChanged();
}

void TreeController::setSortDescriptors(std::vector<platform::objectstore::SortDescriptor> descriptors) {
    sortDescriptors_ = std::move(descriptors);
    emit arrangedObjectsChanged();
}

std::vector<TreeController::ObjectRef> TreeController::rootObjects() const { return nodesUnder(nullptr); }

std::vector<TreeController::ObjectRef> TreeController::childObjects(const ObjectRef& node) const {
    return node ? nodesUnder(node) : std::vector<ObjectRef>();
}

std::vector<TreeController::ObjectRef> TreeController::nodesUnder(const ObjectRef& parent) const {
    if (!context_) return {};
    // A null parent is compared against an empty QVariant, which selects the top-level records
    // that have no parent.
    const QVariant parentValue = parent ? QVariant::fromValue(parent) : QVariant();
    return context_->fetch({entityName_, Predicate::equal(parentKey_, parentValue), sortDescriptors_});
}

void TreeController::setSelectedObjects(const std::vector<ObjectRef>& nodes) {
    std::vector<ObjectRef> kept;
    for (const ObjectRef& node : nodes)
        if (node && context_ && !node->isDeleted() && node->entityName() == entityName_ &&
            context_->objectForUri(node->uri()) == node && std::find(kept.begin(), kept.end(), node) == kept.end())
            kept.push_back(node);
    // No signal is sent when the filtered selection is unchanged.
    if (kept == selected_) return;
    selected_ = std::move(kept);
    emit selectionChanged();
}

void TreeController::contextChanged(const ObjectChanges& changes) {
    auto ofEntity = [&](const ObjectRef& object) { return object->entityName() == entityName_; };
    if (std::none_of(changes.inserted.begin(), changes.inserted.end(), ofEntity) &&
        std::none_of(changes.deleted.begin(), changes.deleted.end(), ofEntity) &&
        std::none_of(changes.updated.begin(), changes.updated.end(), ofEntity))
        return;
    // Running the filter again drops the nodes that this change deleted.
    setSelectedObjects(selected_);
    emit arrangedObjectsChanged();
}

}  // namespace cinebrook
