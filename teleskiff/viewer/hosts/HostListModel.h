#pragma once

#include "Defaults.h"
#include "HostEntry.h"
#include "PreferenceObserver.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>

#include <memory>
#include <vector>

namespace teleskiff {

// The whole host list (the content): one row per live entry, bound to the preference
// "skiffhosts". Every change of the list or of an entry writes the whole list back at once,
// run-time keys included, as one value, except a change of a connection's status alone (its
// number and text), which the next write carries; a change of the preference made elsewhere (another
// window storing the list) is taken in, entry by entry in place, so handles stay valid.
//
// It offers no removeRows() or setData(): views never change the list behind the controller's
// back (a move dropped on the table would otherwise also be "removed" by the view).
class HostListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn, AddressColumn, StatusColumn, ImageColumn, ColumnCount };

    explicit HostListModel(platform::Defaults& preferences, QObject* parent = nullptr);

    const std::vector<HostEntryHandle>& entries() const { return entries_; }
    HostEntryHandle entryAt(int row) const;
    int rowOf(const HostEntry* entry) const;  // -1 when not in the list

    void appendEntries(const std::vector<HostEntryHandle>& added);
    void removeEntries(const std::vector<HostEntryHandle>& removed);
    // Puts `moved` (in their order) in front of `anchor`, or at the end when it is null;
    // selections and other persistent indexes follow the entries.
    void moveEntries(const std::vector<HostEntryHandle>& moved, const HostEntry* anchor);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void loadFromPreferences();
    void preferenceChanged(const platform::plist::Value& stored);
    void reorder(std::vector<HostEntryHandle> order);
    void watch(const HostEntryHandle& entry);
    void entryChanged(const HostEntry* entry, const QString& key);
    void store();
    platform::plist::Value storedForm() const;
    QIcon statusImage(const platform::plist::Value& path) const;

    platform::Defaults& preferences_;
    std::vector<HostEntryHandle> entries_;
    std::unique_ptr<PreferenceObserver> observer_;
    bool followingStore_ = false;  // taking in a stored list: nothing to write back
    mutable QHash<QString, QIcon> statusImages_;
};

}  // namespace teleskiff
