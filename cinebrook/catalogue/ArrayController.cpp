/*
 * Keeps one entity's records, fetched from an object context with the current filter and sort,
 * together with a selection drawn only from those arranged records. A change of context, filter or
 * sort descriptors, or a context change notice that touches the entity, refetches the whole list.
 * The selection is then applied again, so records that are no longer arranged drop out of it.
 * Records are matched by object identity and kept in arranged order, and selectionChanged is
 * emitted only when the kept list differs.
 */
#include "ArrayController.h"

#include "Log.h"

#include <algorithm>
#include <unordered_set>

namespace cinebrook {

using platform::objectstore::ObjectChanges;
using platform::objectstore::ObjectContext;

namespace {

// Changes that touch only other entities return false here, so they cause no refetch.
bool concernsEntity(const ObjectChanges& changes, const QString& entityName) {
    auto ofEntity = [&](const ArrayController::ObjectRef& object) { return object->entityName() == entityName; };
    return std::any_of(changes.inserted.begin(), changes.inserted.end(), ofEntity) ||
           std::any_of(changes.deleted.begin(), changes.deleted.end(), ofEntity) ||
           std::any_of(changes.updated.begin(), changes.updated.end(), ofEntity);
}

}  // namespace

ArrayController::ArrayController(QString entityName, QObject* parent) : QObject(parent), entityName_(std::move(entityName)) {}

ArrayController::~ArrayController() {
    // The observer lambda captures this, so it is removed before the controller goes away.
    if (context_) context_->removeChangeObserver(observerToken_);
}

void ArrayController::setContext(ObjectContext* context) {
    // The token belongs to the old context, so it is removed there before the context is replaced.
    // A null context is allowed and leaves the list empty.
    if (context_) context_->removeChangeObserver(observerToken_);
    context_ = context;
    if (context_)
        observerToken_ = context_->addChangeObserver([this](const ObjectChanges& changes) { contextChanged(changes); });
    // This also runs when the context is null, which clears both the list and the selection.
    rearrangeObjects();
}

void ArrayController::setFilterPredicate(std::optional<platform::objectstore::Predicate> predicate) {
    filter_ = std::move(predicate);
    rearrangeObjects();
}

void ArrayController::setSortDescriptors(std::vector<platform::objectstore::SortDescriptor> descriptors) {
    sortDescriptors_ = std::move(descriptors);
    rearrangeObjects();
}

void ArrayController::contextChanged(const ObjectChanges& changes) {
    if (concernsEntity(changes, entityName_)) rearrangeObjects();
}

void ArrayController::rearrangeObjects() {
    arranged_.clear();
    if (context_) {
        QString error;
        // The fetch result is assigned even when an error is reported; the error is only logged.
        arranged_ = context_->fetch({entityName_, filter_, sortDescriptors_}, &error);
        if (!error.isEmpty()) platform::logMessage("Cannot arrange %s: %s", qPrintable(entityName_), qPrintable(error));
    }
    // Records that left the list are dropped here, so selectionChanged can fire before
    // arrangedObjectsChanged.
    applySelection(selected_);
    emit arrangedObjectsChanged();
}

std::vector<ArrayController::ObjectRef> ArrayController::selectedObjects() const { return selected_; }

// Indexes come out ascending because the walk follows arranged order.
std::vector<int> ArrayController::selectionIndexes() const {
    std::unordered_set<const platform::objectstore::ManagedObject*> selected;
    for (const ObjectRef& object : selected_) selected.insert(object.get());
    std::vector<int> indexes;
    for (std::size_t i = 0; i < arranged_.size(); ++i)
        if (selected.count(arranged_[i].get())) indexes.push_back(static_cast<int>(i));
    return indexes;
}

void ArrayController::setSelectedObjects(const std::vector<ObjectRef>& objects) { applySelection(objects); }

// Indexes outside the list are skipped without a signal, and duplicates collapse because
// applySelection walks arranged_ once.
void ArrayController::setSelectionIndexes(const std::vector<int>& indexes) {
    std::vector<ObjectRef> objects;
    for (int index : indexes)
        if (index >= 0 && static_cast<std::size_t>(index) < arranged_.size()) objects.push_back(arranged_[static_cast<std::size_t>(index)]);
    applySelection(std::move(objects));
}

// Keeps the wanted records that are arranged, in arranged order.
void ArrayController::applySelection(std::vector<ObjectRef> selection) {
    std::unordered_set<const platform::objectstore::ManagedObject*> wanted;
    for (const ObjectRef& object : selection) wanted.insert(object.get());
    std::vector<ObjectRef> kept;
    for (const ObjectRef& object : arranged_)
        if (wanted.count(object.get())) kept.push_back(object);
    // Example: the selection is {A,B} and a refetch arranges {B,C}; kept is {B}, so the signal
    // fires. A selection of {A} with A still arranged fires nothing.
    if (kept == selected_) return;
    selected_ = std::move(kept);
    emit selectionChanged();
}

}  // namespace cinebrook
