#pragma once

#include "Defaults.h"
#include "HostEntry.h"
#include "PreferenceObserver.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QItemSelectionModel;
class QMimeData;
class QTableView;

namespace teleskiff {

class BoundEditor;
class HostListFilter;
class HostListModel;

// The host list's controller: the stored list of live entries (content), the entries as the
// table shows them (arranged: search and discovery filters), and the selection among them.
// It moves rows dragged within its table, holds back additions while an entry is being
// edited, and makes new entries from the template. Main thread only.
class QBXDragArrayController : public QObject {
    Q_OBJECT

public:
    // Rows dragged within the table travel under this type: the row numbers as shown,
    // decimal, separated by ",".
    static constexpr const char* dragType = "application/x-QBXDragArrayControllerDragAndDropDataType";

    // Made on any thread but the main thread, it logs "wrong thread." and ends the process
    // with status 1.
    explicit QBXDragArrayController(platform::Defaults& preferences, QObject* parent = nullptr);
    ~QBXDragArrayController() override;

    HostListModel& content() const { return *content_; }
    HostListFilter& arranged() const { return *arranged_; }
    QItemSelectionModel& selectionModel() const { return *selection_; }

    // The host table (shows the arranged entries, drags rows, double click) and the button a
    // double click presses.
    void setTableView(QTableView* table);
    void setDoubleClickedButton(QAbstractButton* button);

    // Every entry of the list, hidden ones included, in stored order.
    const std::vector<HostEntryHandle>& contentObjects() const;
    std::vector<HostEntryHandle> arrangedObjects() const;
    // In table order.
    std::vector<HostEntryHandle> selectedObjects() const;
    // Entries that are not shown are left out.
    void setSelectedObjects(const std::vector<HostEntryHandle>& entries);

    bool isEditing() const { return !editors_.empty(); }
    void objectDidBeginEditing(BoundEditor* editor);
    void objectDidEndEditing(BoundEditor* editor);
    // Writes every pending edit into its entries; call before reading an entry.
    void commitEditing();

    // A new entry, added and selected.
    void addOne();
    // Appended to the list, the selection and keyboard focus kept; while an entry is being
    // edited they wait for the end of the editing.
    void addObject(const HostEntryHandle& entry);
    void addObjects(const std::vector<HostEntryHandle>& entries);
    // The additions waiting for the end of the editing.
    const std::vector<HostEntryHandle>& heldObjects() const { return addArray_; }
    // Named "new server", or "new server N" with N one more than the entries whose name begins
    // so, at "not set yet", with a copy of the global encodings. Not added yet.
    HostEntryHandle newObject() const;
    // Removes the selected entries from the list.
    void remove();

    // The search field's text; an empty text ends the search.
    void search(const QString& text);
    void setSearchString(const QString& text);
    // Empty while there is no search.
    const QString& searchString() const { return searchString_; }
    void rearrangeObjects();

    // The table's double click: presses the button when a row is selected.
    void doubleAction();

    // Dragging rows within the table; rows are numbered as shown, a drop goes in front of
    // `row` (the row count: after the last). Only a drag that began in this table and names
    // shown rows is taken, and never a drop on a row.
    QMimeData* writeRows(const std::vector<int>& rows);
    Qt::DropAction validateDrop(const QMimeData* data, int row, bool onRow) const;
    bool acceptDrop(const QMimeData* data, int row, bool onRow);

signals:
    void selectionChanged();
    // Additions held back during an edit are in the list now.
    void heldObjectsAdded(const std::vector<teleskiff::HostEntryHandle>& entries);

private:
    void endProcessUnlessOnMainThread();
    bool isOwnDrag(const QMimeData* data) const;
    std::optional<std::vector<int>> draggedRows(const QMimeData* data) const;
    void selectRows(const std::vector<int>& rows);
    const HostEntry* dropAnchor(int row, const std::vector<HostEntryHandle>& moved) const;

    platform::Defaults& preferences_;
    HostListModel* content_;
    HostListFilter* arranged_;
    QItemSelectionModel* selection_;
    std::unique_ptr<PreferenceObserver> bonjourDisabledObserver_;
    QPointer<QTableView> table_;
    QPointer<QAbstractButton> doubleClickedButton_;
    QString searchString_;
    std::vector<HostEntryHandle> addArray_;
    std::vector<HostEntryHandle> selectedObjectsDuringEditing_;
    std::vector<BoundEditor*> editors_;
    // The drag this table started, while its data live.
    QPointer<const QMimeData> ownDrag_;
};

}  // namespace teleskiff
