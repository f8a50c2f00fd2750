/*
 * Maps entity names to the shared controllers and to the app delegate's object context, and wraps
 * fetching, selection lookup, highest-value queries and deletion around them. Every pointer is set
 * from outside and may be null; then the calls give empty results or do nothing. Fetches and
 * deletions go through the delegate's context, while getManagedObjectContext asks each entity's
 * own controller.
 */
#include "TBArrayController.h"

#include "ArrayController.h"
#include "Cinebrook_AppDelegate.h"
#include "HighestIntegerValue.h"
#include "RecordKeys.h"
#include "TreeController.h"

namespace cinebrook {

using platform::objectstore::ObjectContext;
using platform::objectstore::Predicate;

// Without an app delegate every fetch is empty and every removal does nothing.
ObjectContext* TBArrayController::context() const { return appDelegate_ ? appDelegate_->managedObjectContext() : nullptr; }

std::vector<TBArrayController::ObjectRef> TBArrayController::getObjectsWithPred(const QString& entityName,
                                                                                 const std::optional<Predicate>& predicate) const {
    ObjectContext* objects = context();
    return objects ? objects->fetch({entityName, predicate}) : std::vector<ObjectRef>();
}

std::vector<TBArrayController::ObjectRef> TBArrayController::getAllObjects(const QString& entityName) const {
    return getObjectsWithPred(entityName, std::nullopt);
}

qint64 TBArrayController::getMaxIntValueFromEntityWithColumn(const QString& entityName, const QString& column) const {
    return getMaxIntValueFromArrayWithColumn(getAllObjects(entityName), column);
}

qint64 TBArrayController::getMaxIntValueFromArrayWithColumn(const std::vector<ObjectRef>& objects, const QString& column) {
    return platform::objectstore::highestIntegerValue(objects, column);
}

ObjectContext* TBArrayController::getManagedObjectContext(const QString& entityName) const {
    // Each name maps to its own controller's context, which may differ from the delegate's; an
    // unset controller gives null.
    if (entityName == recordKeys::filelist) return filelistArrayController_ ? filelistArrayController_->context() : nullptr;
    if (entityName == recordKeys::applist) return applistArrayController_ ? applistArrayController_->context() : nullptr;
    if (entityName == recordKeys::playlist) return playlistTreeController_ ? playlistTreeController_->context() : nullptr;
    return nullptr;
}

std::optional<std::vector<TBArrayController::ObjectRef>> TBArrayController::getSelectedObjects(const QString& entityName) const {
    // applist has an array controller, but no selection is read from it here.
    if (entityName == recordKeys::filelist && filelistArrayController_) return filelistArrayController_->selectedObjects();
    if (entityName == recordKeys::playlist && playlistTreeController_) return playlistTreeController_->selectedObjects();
    return std::nullopt;
}

TBArrayController::ObjectRef TBArrayController::getSelectedObject(const QString& entityName) const {
    std::optional<std::vector<ObjectRef>> selected = getSelectedObjects(entityName);
    // Null when the name has no selection or the selection is empty; otherwise the first selected
    // object.
    return selected && !selected->empty() ? selected->front() : nullptr;
}

void TBArrayController::removeObjectsWithArray(const std::vector<ObjectRef>& objects) const {
    // Objects are deleted one by one in the delegate's context.
    if (ObjectContext* objectContext = context())
        for (const ObjectRef& object : objects) objectContext->deleteObject(object);
}

void TBArrayController::removeAllObjects(const QString& entityName) const { removeObjectsWithArray(getAllObjects(entityName)); }

}  // namespace cinebrook
