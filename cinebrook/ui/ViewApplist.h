#pragma once

#include "ArrayController.h"

#include <QObject>
#include <QStringList>

namespace cinebrook {

class AlertPresenter;
class TBArrayController;

// The buttons under the open-with list and its reordering: entries ("applist" records) are
// added through the open panel, removed without a question and renumbered after a drag.
class ViewApplist : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    ViewApplist(TBArrayController& tbArrayController, ArrayController& applistArrayController, QObject* parent = nullptr);

    // Runs the open panel (one file, no folders) and adds the chosen file.
    void addItem();
    // Deletes the selected entries.
    void removeItem();
    // A new entry after the last one ("index" one above the highest stored, 1 for the first).
    ObjectRef createItem(const QString& name, const QString& filePath);
    // The dragged entries (their record URIs, in drag order) go before `row` of the arranged
    // list: they take the numbers after the entry above the drop point, the entries from
    // that row down follow. URIs that name no entry are skipped.
    void sortItems(const QStringList& uris, int row);

private:
    TBArrayController& tbArrayController_;
    ArrayController& applistArrayController_;
};

}  // namespace cinebrook
