#pragma once

#include "FoldedTextIndex.h"
#include "ObjectContext.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::objectstore {
class PredicateMatcher;
}

namespace cinebrook {

// The records of one entity as a list for views: every record of the entity in the bound
// context that passes the filter, in the sort order (the arranged objects), and a selection
// among them. Changes in the context rearrange the list once per batch; the selection keeps
// every selected record that is still arranged. Views repaint on the two signals.
class ArrayController : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    // From this many records on, a filter that reads only attribute values runs on several
    // threads.
    static constexpr std::size_t parallelMatchMinimum = 20000;

    explicit ArrayController(QString entityName, QObject* parent = nullptr);
    ~ArrayController() override;

    const QString& entityName() const { return entityName_; }
    // Binds to the context (null unbinds) and arranges its records.
    void setContext(platform::objectstore::ObjectContext* context);
    platform::objectstore::ObjectContext* context() const { return context_; }

    void setFilterPredicate(std::optional<platform::objectstore::Predicate> predicate);
    const std::optional<platform::objectstore::Predicate>& filterPredicate() const { return filter_; }
    void setSortDescriptors(std::vector<platform::objectstore::SortDescriptor> descriptors);
    const std::vector<platform::objectstore::SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }

    void rearrangeObjects();
    // Without a filter these are the sorted records themselves, not a copy of them.
    const std::vector<ObjectRef>& arrangedObjects() const { return arrangedAreAllSorted_ ? sortedRecords_ : arranged_; }

    // In arranged order.
    std::vector<ObjectRef> selectedObjects() const;
    std::vector<int> selectionIndexes() const;
    // Records that are not arranged are left out; so are indexes out of range.
    void setSelectedObjects(const std::vector<ObjectRef>& objects);
    void setSelectionIndexes(const std::vector<int>& indexes);
    // Stepping through the arranged records: the one record after (before) the first selected
    // one becomes the selection. Neither is possible without a selection or at that end.
    bool canSelectNext() const;
    bool canSelectPrevious() const;
    void selectNext();
    void selectPrevious();

signals:
    void arrangedObjectsChanged();
    void selectionChanged();

private:
    void contextChanged(const platform::objectstore::ObjectChanges& changes);
    void noteChangedRecords(const platform::objectstore::ObjectChanges& changes);
    void arrange(QString& error);
    bool sortsByKnownAttributes(const platform::objectstore::EntityDescription& entity) const;
    void updateSortedRecords(const platform::objectstore::EntityDescription& entity, QString& error);
    void refetchRecords(quint64 changeCount, QString& error);
    std::vector<std::uint32_t> earlierRowsOf(const std::vector<const platform::objectstore::ManagedObject*>& objects) const;
    void sortRecords(const platform::objectstore::EntityDescription& entity);
    bool sortByText(int attributeIndex, bool ascending, std::vector<std::uint32_t>& order) const;
    void sortByKeys(const platform::objectstore::EntityDescription& entity, std::vector<std::uint32_t>& order) const;
    void arrangeMatches(const platform::objectstore::Predicate& predicate, const platform::objectstore::EntityDescription& entity);
    std::vector<std::uint32_t> agesMatching(const platform::objectstore::PredicateMatcher& matcher,
                                            const std::vector<std::uint32_t>* candidates) const;
    void keepMatching(const platform::objectstore::PredicateMatcher& matcher, const std::vector<std::uint32_t>* candidates,
                      std::size_t begin, std::size_t end, std::vector<std::uint32_t>& ages) const;
    void keepArrangedAmong(const std::vector<std::uint32_t>& ages);
    void copyArranged(const std::vector<std::uint32_t>& ages);
    void setArrangedToAllSorted();
    void applySelection(std::vector<ObjectRef> selection);
    std::optional<int> firstSelectionIndex() const;

    QString entityName_;
    platform::objectstore::ObjectContext* context_ = nullptr;
    platform::objectstore::ObjectContext::Token observerToken_ = 0;
    std::optional<platform::objectstore::Predicate> filter_;
    std::vector<platform::objectstore::SortDescriptor> sortDescriptors_;
    // The matches of a filter, or what the context answered a request it refused.
    std::vector<ObjectRef> arranged_;
    // Without a filter, or when every record matches it, the arranged records are sortedRecords_ (100,000 shared references
    // copied and released on every arrangement cost more than the sort).
    bool arrangedAreAllSorted_ = false;
    // Every record of the entity in the sort order, as of the context's change count: a new
    // filter (each keystroke of a search) is then applied without sorting again, and a new
    // order moves these records instead of fetching them again.
    std::vector<ObjectRef> sortedRecords_;
    // The same records in the order they were made (the order of the context's fetch, and
    // about their order in memory), each with its position in sortedRecords_: the filter
    // visits them so, not jumping about in sort order, and a sort starts from them so that
    // equal records keep the order a fetch gives them.
    struct AgedRecord {
        const platform::objectstore::ManagedObject* object;
        std::uint32_t sortedPosition;
    };
    std::vector<AgedRecord> recordsByAge_;
    std::optional<quint64> fetchedAtChangeCount_;
    // The order sortedRecords_ is in; empty while they are in age order.
    std::vector<platform::objectstore::SortDescriptor> sortedBy_;
    // The last filter's matches as ages (positions in recordsByAge_, ascending), as of the
    // records fetched: a filter that implies it (the search typed one key further) is asked
    // of these alone.
    struct LastMatches {
        platform::objectstore::Predicate filter;
        std::vector<std::uint32_t> ages;
    };
    std::optional<LastMatches> lastMatches_;
    // Whether arranged_ holds exactly the last matches in the current order: the narrower
    // matches that follow are then kept by moving them, not copying them anew.
    bool arrangedAreLastMatches_ = false;
    // The texts searched so far, of the records in age order; kept with them, each record's
    // texts folded again only when it changed.
    platform::objectstore::FoldedTextIndex textIndex_;
    // The records of the entity inserted, deleted or updated since they were fetched, as the
    // context told its observers: all of them while changesHeardThrough_ is the context's
    // change count. Held so that no other record takes the place of one of them in memory.
    std::vector<ObjectRef> changedSinceFetch_;
    std::optional<quint64> changesHeardThrough_;
    std::vector<ObjectRef> selected_;  // in arranged order
};

}  // namespace cinebrook
