/*
 * Handles the open-with list: adding, removing, creating and drag-reordering "applist" records in
 * the object context taken from the TB controller. Each entry is ordered by its "index" value.
 * After each change the applist array controller is asked to rearrange its objects, so the shown
 * list picks up the new or renumbered entries.
 */
#include "ViewApplist.h"

#include "ApplicationEntry.h"
#include "DialogOpenPanel.h"
#include "RecordKeys.h"
#include "TBArrayController.h"

#include <QFileInfo>

#include <algorithm>

namespace cinebrook {

ViewApplist::ViewApplist(TBArrayController& tbArrayController, ArrayController& applistArrayController, QObject* parent)
    : QObject(parent), tbArrayController_(tbArrayController), applistArrayController_(applistArrayController) {}

void ViewApplist::addItem() {
    OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    options.treatsFilePackagesAsDirectories = false;
    options.resolvesAliases = true;
    options.canCreateDirectories = false;
    const QStringList chosen = dialogExtension_::selectFilePathWithOpenPanel(this, options, QString());
    if (chosen.isEmpty()) return;
    // The panel resolved links already; a path given otherwise is taken to its final target too.
    const QString resolved = QFileInfo(chosen.first()).canonicalFilePath();
    // canonicalFilePath() is empty when the path does not exist, so the path as chosen is kept in
    // that case.
    const QString path = resolved.isEmpty() ? chosen.first() : resolved;
    // The entry's name comes from applicationEntry_::displayName for the stored path.
    createItem(applicationEntry_::displayName(path), path);
}

void ViewApplist::removeItem() {
    const std::vector<ObjectRef> selected = applistArrayController_.selectedObjects();
    if (selected.empty()) return;
    platform::objectstore::ObjectContext* context = tbArrayController_.getManagedObjectContext(recordKeys::applist);
    // Every selected entry is deleted straight from the context, with no confirmation.
    for (const ObjectRef& entry : selected) context->deleteObject(entry);
    applistArrayController_.rearrangeObjects();
}

ViewApplist::ObjectRef ViewApplist::createItem(const QString& name, const QString& filePath) {
    platform::objectstore::ObjectContext* context = tbArrayController_.getManagedObjectContext(recordKeys::applist);
    // Without a context no record is made, and callers get a null ObjectRef.
    if (!context) return nullptr;
    // The new index is the highest stored index plus one.
    const qint64 next = tbArrayController_.getMaxIntValueFromEntityWithColumn(recordKeys::applist, recordKeys::index) + 1;
    ObjectRef entry = context->insertObject(recordKeys::applist);
    entry->setValue(recordKeys::index, next);
    entry->setValue(recordKeys::appName, name);
    entry->setValue(recordKeys::filePath, filePath);
    applistArrayController_.rearrangeObjects();
    return entry;
}

void ViewApplist::sortItems(const QStringList& uris, int row) {
    platform::objectstore::ObjectContext* context = tbArrayController_.getManagedObjectContext(recordKeys::applist);
    if (!context) return;
    std::vector<ObjectRef> moved;
    for (const QString& uri : uris)
        if (ObjectRef entry = context->objectForUri(uri); entry && entry->entityName() == recordKeys::applist.name) moved.push_back(entry);
    if (moved.empty()) return;

    // A copy: the numbers below re-arrange the controller as they change.
    const std::vector<ObjectRef> arranged = applistArrayController_.arrangedObjects();
    const int count = static_cast<int>(arranged.size());
    // A row past the end means "append". For example, with 4 entries, row 9 becomes 4.
    row = std::clamp(row, 0, count);
    // Example: the arranged list is A1 B2 C3 D4 and D is dropped at row 1. Numbering starts from
    // A's 1, so D gets 2, then B 3 and C 4 (D is skipped). Dropping at row 0 starts from 0, so the
    // first moved entry gets 1.
    qint64 next = row > 0 ? arranged[static_cast<std::size_t>(row - 1)]->integerValue(recordKeys::index) : 0;
    for (const ObjectRef& entry : moved) entry->setValue(recordKeys::index, ++next);
    for (int i = row; i < count; ++i) {
        const ObjectRef& entry = arranged[static_cast<std::size_t>(i)];
        if (std::find(moved.begin(), moved.end(), entry) == moved.end()) entry->setValue(recordKeys::index, ++next);
    }
    applistArrayController_.rearrangeObjects();
}

}  // namespace cinebrook
