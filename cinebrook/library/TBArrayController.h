#pragma once

#include "ObjectContext.h"

#include <QString>

#include <optional>
#include <vector>

namespace cinebrook {

class ArrayController;
class Cinebrook_AppDelegate;
class TreeController;

// The one way window controllers reach records by entity name ("filelist", "playlist",
// "applist"): fetch, highest value, context, selection, delete. Owns none of its outlets.
class TBArrayController {
public:
    using ObjectRef = platform::objectstore::ObjectRef;

    void setFilelistArrayController(ArrayController* controller) { filelistArrayController_ = controller; }
    void setApplistArrayController(ArrayController* controller) { applistArrayController_ = controller; }
    void setPlaylistTreeController(TreeController* controller) { playlistTreeController_ = controller; }
    void setAppDelegate(Cinebrook_AppDelegate* delegate) { appDelegate_ = delegate; }

    // Unsorted; a fetch that fails (unknown entity or key) gives nothing.
    std::vector<ObjectRef> getObjectsWithPred(const QString& entityName,
                                              const std::optional<platform::objectstore::Predicate>& predicate) const;
    std::vector<ObjectRef> getAllObjects(const QString& entityName) const;
    // The highest value of the attribute read as an integer, 0 without records; text counts
    // only when it is digits alone.
    qint64 getMaxIntValueFromEntityWithColumn(const QString& entityName, const QString& column) const;
    static qint64 getMaxIntValueFromArrayWithColumn(const std::vector<ObjectRef>& objects, const QString& column);

    // Null for names other than "filelist", "applist" and "playlist".
    platform::objectstore::ObjectContext* getManagedObjectContext(const QString& entityName) const;
    // The selection of the shared controller of "filelist" or "playlist"; nothing for any
    // other name ("applist" included).
    std::optional<std::vector<ObjectRef>> getSelectedObjects(const QString& entityName) const;
    ObjectRef getSelectedObject(const QString& entityName) const;

    void removeObjectsWithArray(const std::vector<ObjectRef>& objects) const;
    void removeAllObjects(const QString& entityName) const;

private:
    platform::objectstore::ObjectContext* context() const;

    ArrayController* filelistArrayController_ = nullptr;
    ArrayController* applistArrayController_ = nullptr;
    TreeController* playlistTreeController_ = nullptr;
    Cinebrook_AppDelegate* appDelegate_ = nullptr;
};

}  // namespace cinebrook
