#pragma once

#include "HostEntry.h"

#include <QSortFilterProxyModel>
#include <QString>

#include <set>

namespace teleskiff {

class HostListModel;
class QBXDragArrayController;

// The arranged entries: the host list as the table shows it. Entries pass when they match the
// search text (in "hostname", else in "networkaddresses", ignoring case) and, while
// discovered servers are hidden, carry no "bonjoureditable". The filter is applied when the
// controller rearranges, not on every edit, so a row does not vanish while it is being edited;
// an entry added since the last rearrangement stays shown until the next one. Drags and drops
// of rows go to the controller, with row numbers as shown.
class HostListFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    HostListFilter(HostListModel& hosts, QBXDragArrayController& controller);

    // Empty text: no search.
    void setSearchString(const QString& searchString) { searchString_ = searchString; }
    const QString& searchString() const { return searchString_; }
    void setHidesDiscoveredHosts(bool hides) { hidesDiscoveredHosts_ = hides; }
    // Keeps a newly added entry shown until the next rearrangement.
    void keepShown(const HostEntry* entry) { keptShown_.insert(entry); }
    // Applies the filter afresh.
    void rearrange();

    HostEntryHandle entryAt(int row) const;
    bool passes(const HostEntry& entry) const;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // A drop past the last row reaches the list itself: it counts as after the last row.
    int dropRow(int row, const QModelIndex& parent) const;

    HostListModel& hosts_;
    QBXDragArrayController& controller_;
    QString searchString_;
    bool hidesDiscoveredHosts_ = false;
    std::set<const HostEntry*> keptShown_;
};

}  // namespace teleskiff
