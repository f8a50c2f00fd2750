#include "ArrayController.h"

#include "Log.h"
#include "PredicateMatcher.h"
#include "SortKey.h"
#include "StableTextSort.h"
#include "UsableCores.h"

#include <algorithm>
#include <numeric>
#include <thread>
#include <unordered_set>
#include <utility>

namespace cinebrook {

using platform::objectstore::ObjectChanges;
using platform::objectstore::ObjectContext;

namespace {

bool concernsEntity(const ObjectChanges& changes, const QString& entityName) {
    auto ofEntity = [&](const ArrayController::ObjectRef& object) { return object->entityName() == entityName; };
    return std::any_of(changes.inserted.begin(), changes.inserted.end(), ofEntity) ||
           std::any_of(changes.deleted.begin(), changes.deleted.end(), ofEntity) ||
           std::any_of(changes.updated.begin(), changes.updated.end(), ofEntity);
}

}  // namespace

ArrayController::ArrayController(QString entityName, QObject* parent) : QObject(parent), entityName_(std::move(entityName)) {}

ArrayController::~ArrayController() {
    if (context_) context_->removeChangeObserver(observerToken_);
}

void ArrayController::setContext(ObjectContext* context) {
    if (context_) context_->removeChangeObserver(observerToken_);
    context_ = context;
    sortedRecords_.clear();
    recordsByAge_.clear();
    fetchedAtChangeCount_.reset();
    sortedBy_.clear();
    changedSinceFetch_.clear();
    changesHeardThrough_.reset();
    if (context_)
        observerToken_ = context_->addChangeObserver([this](const ObjectChanges& changes) { contextChanged(changes); });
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
    noteChangedRecords(changes);
    if (concernsEntity(changes, entityName_)) rearrangeObjects();
}

void ArrayController::noteChangedRecords(const ObjectChanges& changes) {
    auto note = [&](const std::vector<ObjectRef>& objects) {
        for (const ObjectRef& object : objects)
            if (object->entityName() == entityName_) changedSinceFetch_.push_back(object);
    };
    note(changes.inserted);
    note(changes.deleted);
    note(changes.updated);
    changesHeardThrough_ = changes.changeCount;
}

void ArrayController::rearrangeObjects() {
    if (context_) {
        QString error;
        arrange(error);
        if (!error.isEmpty()) platform::logMessage("Cannot arrange %s: %s", qPrintable(entityName_), qPrintable(error));
    } else {
        arranged_.clear();
        arrangedAreAllSorted_ = false;
        arrangedAreLastMatches_ = false;
    }
    applySelection(selected_);
    emit arrangedObjectsChanged();
}

// What the context's fetch with the filter and sort descriptors gives, from the records
// already in sort order when nothing changed since they were sorted.
void ArrayController::arrange(QString& error) {
    const platform::objectstore::EntityDescription* entity = context_->model().entity(entityName_);
    // A request the context refuses is refused by the context itself, for its own reason.
    if (!entity || (filter_ && !filter_->problemFor(*entity).isEmpty()) || !sortsByKnownAttributes(*entity)) {
        arranged_ = context_->fetch({entityName_, filter_, sortDescriptors_}, &error);
        arrangedAreAllSorted_ = false;
        arrangedAreLastMatches_ = false;
        return;
    }
    updateSortedRecords(*entity, error);
    if (!error.isEmpty()) {
        arranged_.clear();
        arrangedAreAllSorted_ = false;
        arrangedAreLastMatches_ = false;
        return;
    }
    if (filter_) arrangeMatches(*filter_, *entity);
    else setArrangedToAllSorted();
}

void ArrayController::setArrangedToAllSorted() {
    arranged_.clear();
    arrangedAreAllSorted_ = true;
    arrangedAreLastMatches_ = false;
}

bool ArrayController::sortsByKnownAttributes(const platform::objectstore::EntityDescription& entity) const {
    return std::all_of(sortDescriptors_.begin(), sortDescriptors_.end(),
                       [&](const platform::objectstore::SortDescriptor& descriptor) { return entity.attributeIndex(descriptor.key) >= 0; });
}

// The records are fetched again only when the context changed; a new order alone moves them.
void ArrayController::updateSortedRecords(const platform::objectstore::EntityDescription& entity, QString& error) {
    const quint64 changeCount = context_->changeCount();
    if (fetchedAtChangeCount_ != changeCount) refetchRecords(changeCount, error);
    if (sortedBy_ != sortDescriptors_) sortRecords(entity);
}

// The text index follows the records at once, so that no keystroke after a change waits for
// it: the texts of records that did not change are copied, not read from the records again.
void ArrayController::refetchRecords(quint64 changeCount, QString& error) {
    // Keeps the records fetched before alive until the index has copied what it keeps of them.
    const std::vector<ObjectRef> earlierRecords = std::move(sortedRecords_);
    // Without sort descriptors the context gives the records in the order they were made.
    sortedRecords_ = context_->fetch({entityName_, std::nullopt, {}}, &error);
    sortedBy_.clear();
    lastMatches_.reset();
    arrangedAreLastMatches_ = false;
    if (!error.isEmpty()) {
        sortedRecords_.clear();
        recordsByAge_.clear();
        textIndex_.reset({});
        fetchedAtChangeCount_.reset();
        changedSinceFetch_.clear();
        return;
    }
    std::vector<AgedRecord> recordsByAge;
    recordsByAge.reserve(sortedRecords_.size());
    std::vector<const platform::objectstore::ManagedObject*> objects;
    objects.reserve(sortedRecords_.size());
    for (std::size_t position = 0; position < sortedRecords_.size(); ++position) {
        recordsByAge.push_back({sortedRecords_[position].get(), static_cast<std::uint32_t>(position)});
        objects.push_back(sortedRecords_[position].get());
    }
    if (fetchedAtChangeCount_) {
        const std::vector<std::uint32_t> earlierRows = earlierRowsOf(objects);
        textIndex_.update(std::move(objects), earlierRows);
    } else {
        textIndex_.reset(std::move(objects));
    }
    recordsByAge_ = std::move(recordsByAge);
    fetchedAtChangeCount_ = changeCount;
    changedSinceFetch_.clear();
}

// For each of the records now fetched (in age order), its row among those fetched before when
// its texts are the same as then: the same object, not among the changed ones, while every
// change since was heard. Both lists are in the order the objects were made, so one walk pairs
// them; the changed objects of the earlier list that are not in the new one are stepped over.
std::vector<std::uint32_t> ArrayController::earlierRowsOf(const std::vector<const platform::objectstore::ManagedObject*>& objects) const {
    using platform::objectstore::FoldedTextColumn;
    std::vector<std::uint32_t> earlierRows(objects.size(), FoldedTextColumn::noEarlierRow);
    if (changesHeardThrough_ != context_->changeCount()) return earlierRows;
    std::unordered_set<const platform::objectstore::ManagedObject*> changed;
    for (const ObjectRef& object : changedSinceFetch_) changed.insert(object.get());
    std::size_t earlier = 0;
    for (std::size_t row = 0; row < objects.size(); ++row) {
        std::size_t probe = earlier;
        while (probe < recordsByAge_.size() && recordsByAge_[probe].object != objects[row] && changed.count(recordsByAge_[probe].object))
            ++probe;
        if (probe == recordsByAge_.size() || recordsByAge_[probe].object != objects[row]) continue;  // new here
        if (changed.empty() || !changed.count(objects[row])) earlierRows[row] = static_cast<std::uint32_t>(probe);
        earlier = probe + 1;
    }
    return earlierRows;
}

// The column's values as texts for StableTextSort, when each is a text or unset.
bool ArrayController::sortByText(int attributeIndex, bool ascending, std::vector<std::uint32_t>& order) const {
    std::vector<const QString*> texts;
    texts.reserve(recordsByAge_.size());
    for (const AgedRecord& record : recordsByAge_) {
        const QVariant& value = record.object->attributeValue(attributeIndex);
        if (!value.isValid()) texts.push_back(nullptr);
        else if (value.metaType().id() == QMetaType::QString) texts.push_back(static_cast<const QString*>(value.constData()));
        else return false;
    }
    StableTextSort::sort(order, texts, ascending);
    return true;
}

void ArrayController::sortByKeys(const platform::objectstore::EntityDescription& entity, std::vector<std::uint32_t>& order) const {
    using platform::objectstore::SortKey;
    const std::size_t keyCount = sortDescriptors_.size();
    std::vector<int> attributeIndexes;
    for (const platform::objectstore::SortDescriptor& descriptor : sortDescriptors_)
        attributeIndexes.push_back(entity.attributeIndex(descriptor.key));
    std::vector<SortKey> keys;
    keys.reserve(recordsByAge_.size() * keyCount);
    for (const AgedRecord& record : recordsByAge_)
        for (int index : attributeIndexes) keys.emplace_back(record.object->attributeValue(index));
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t left, std::uint32_t right) {
        for (std::size_t key = 0; key < keyCount; ++key) {
            const int byKey = keys[left * keyCount + key].compare(keys[right * keyCount + key]);
            if (byKey != 0) return sortDescriptors_[key].ascending ? byKey < 0 : byKey > 0;
        }
        return false;
    });
}

// Stable from the age order, so records equal on every key keep the order the context's
// fetch sorted by the same descriptors gives them. Each value is read once into a key; the
// records then move to their new places, their references neither copied nor released.
void ArrayController::sortRecords(const platform::objectstore::EntityDescription& entity) {
    const std::size_t count = recordsByAge_.size();
    const std::size_t keyCount = sortDescriptors_.size();
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0U);
    // The table sorts by one column, most often one of texts.
    const bool sortedAsTexts = keyCount == 1 && sortByText(entity.attributeIndex(sortDescriptors_.front().key),
                                                           sortDescriptors_.front().ascending, order);
    if (!sortedAsTexts && keyCount > 0) sortByKeys(entity, order);
    std::vector<ObjectRef> resorted(count);
    for (std::size_t position = 0; position < count; ++position) {
        AgedRecord& record = recordsByAge_[order[position]];
        resorted[position] = std::move(sortedRecords_[record.sortedPosition]);
        record.sortedPosition = static_cast<std::uint32_t>(position);
    }
    sortedRecords_ = std::move(resorted);
    sortedBy_ = sortDescriptors_;
    arrangedAreLastMatches_ = false;
}

// A search asks a new filter on every keystroke. When it narrows the last one, only the last
// matches can match; the texts are read from the index, not from each record in turn.
void ArrayController::arrangeMatches(const platform::objectstore::Predicate& predicate,
                                     const platform::objectstore::EntityDescription& entity) {
    const platform::objectstore::PredicateMatcher matcher(predicate, entity);
    textIndex_.addColumns(matcher.foldableAttributes());
    const bool narrowing = lastMatches_ && predicate.implies(lastMatches_->filter);
    std::vector<std::uint32_t> ages = agesMatching(matcher, narrowing ? &lastMatches_->ages : nullptr);
    if (ages.size() == recordsByAge_.size()) setArrangedToAllSorted();
    else if (narrowing && arrangedAreLastMatches_ && arranged_.size() == lastMatches_->ages.size()) keepArrangedAmong(ages);
    else copyArranged(ages);
    arrangedAreLastMatches_ = !arrangedAreAllSorted_;
    lastMatches_ = LastMatches{predicate, std::move(ages)};
}

// The ages that match, ascending, of `candidates` (ascending) or of every record. Large
// lists are searched by several threads at once: the records do not change meanwhile (this
// thread waits), and each thread fills its own list.
std::vector<std::uint32_t> ArrayController::agesMatching(const platform::objectstore::PredicateMatcher& matcher,
                                                         const std::vector<std::uint32_t>* candidates) const {
    const std::size_t count = candidates ? candidates->size() : recordsByAge_.size();
    const std::size_t threads = count >= parallelMatchMinimum && matcher.readsAttributesOnly()
                                    ? static_cast<std::size_t>(std::clamp(platform::objectstore::usableCoreCount(), 1, 4))
                                    : 1;
    const std::size_t share = (count + threads - 1) / threads;
    std::vector<std::vector<std::uint32_t>> found(threads);
    std::vector<std::thread> helpers;
    for (std::size_t part = 1; part < threads; ++part)
        helpers.emplace_back([&, part] {
            keepMatching(matcher, candidates, std::min(count, part * share), std::min(count, (part + 1) * share), found[part]);
        });
    keepMatching(matcher, candidates, 0, std::min(count, share), found[0]);
    for (std::thread& helper : helpers) helper.join();
    std::vector<std::uint32_t> ages = std::move(found[0]);
    for (std::size_t part = 1; part < threads; ++part) ages.insert(ages.end(), found[part].begin(), found[part].end());
    return ages;
}

// Appends the matching ages among candidates [begin, end) (or ages [begin, end)).
void ArrayController::keepMatching(const platform::objectstore::PredicateMatcher& matcher,
                                   const std::vector<std::uint32_t>* candidates, std::size_t begin, std::size_t end,
                                   std::vector<std::uint32_t>& ages) const {
    for (std::size_t position = begin; position < end; ++position) {
        const std::uint32_t age = candidates ? (*candidates)[position] : static_cast<std::uint32_t>(position);
        if (matcher.matchesRow(textIndex_, age)) ages.push_back(age);
    }
}

// The new matches are among those arranged, in the same order: those that stay move to
// their new places and only the others are released.
void ArrayController::keepArrangedAmong(const std::vector<std::uint32_t>& ages) {
    constexpr char wasArranged = 1;
    constexpr char staysArranged = 2;
    std::vector<char> marks(sortedRecords_.size(), 0);
    for (std::uint32_t age : lastMatches_->ages) marks[recordsByAge_[age].sortedPosition] = wasArranged;
    for (std::uint32_t age : ages) marks[recordsByAge_[age].sortedPosition] |= staysArranged;
    std::size_t kept = 0;
    std::size_t visited = 0;
    for (std::size_t position = 0; position < marks.size() && visited < arranged_.size(); ++position) {
        if (!(marks[position] & wasArranged)) continue;
        if (marks[position] & staysArranged) {
            if (kept != visited) arranged_[kept] = std::move(arranged_[visited]);
            ++kept;
        }
        ++visited;
    }
    arranged_.resize(kept);
}

void ArrayController::copyArranged(const std::vector<std::uint32_t>& ages) {
    std::vector<char> matched(sortedRecords_.size(), 0);
    for (std::uint32_t age : ages) matched[recordsByAge_[age].sortedPosition] = 1;
    arranged_.clear();
    arranged_.reserve(ages.size());
    for (std::size_t position = 0; position < sortedRecords_.size(); ++position)
        if (matched[position]) arranged_.push_back(sortedRecords_[position]);
    arrangedAreAllSorted_ = false;
}

std::vector<ArrayController::ObjectRef> ArrayController::selectedObjects() const { return selected_; }

std::vector<int> ArrayController::selectionIndexes() const {
    std::unordered_set<const platform::objectstore::ManagedObject*> selected;
    for (const ObjectRef& object : selected_) selected.insert(object.get());
    const std::vector<ObjectRef>& arranged = arrangedObjects();
    std::vector<int> indexes;
    for (std::size_t i = 0; i < arranged.size(); ++i)
        if (selected.count(arranged[i].get())) indexes.push_back(static_cast<int>(i));
    return indexes;
}

void ArrayController::setSelectedObjects(const std::vector<ObjectRef>& objects) { applySelection(objects); }

void ArrayController::setSelectionIndexes(const std::vector<int>& indexes) {
    const std::vector<ObjectRef>& arranged = arrangedObjects();
    std::vector<ObjectRef> objects;
    for (int index : indexes)
        if (index >= 0 && static_cast<std::size_t>(index) < arranged.size()) objects.push_back(arranged[static_cast<std::size_t>(index)]);
    applySelection(std::move(objects));
}

std::optional<int> ArrayController::firstSelectionIndex() const {
    if (selected_.empty()) return std::nullopt;
    const std::vector<ObjectRef>& arranged = arrangedObjects();
    const auto found = std::find(arranged.begin(), arranged.end(), selected_.front());
    if (found == arranged.end()) return std::nullopt;
    return static_cast<int>(found - arranged.begin());
}

bool ArrayController::canSelectNext() const {
    const std::optional<int> first = firstSelectionIndex();
    return first && static_cast<std::size_t>(*first) + 1 < arrangedObjects().size();
}

bool ArrayController::canSelectPrevious() const {
    const std::optional<int> first = firstSelectionIndex();
    return first && *first > 0;
}

void ArrayController::selectNext() {
    if (canSelectNext()) setSelectionIndexes({*firstSelectionIndex() + 1});
}

void ArrayController::selectPrevious() {
    if (canSelectPrevious()) setSelectionIndexes({*firstSelectionIndex() - 1});
}

// Keeps the wanted records that are arranged, in arranged order.
void ArrayController::applySelection(std::vector<ObjectRef> selection) {
    std::unordered_set<const platform::objectstore::ManagedObject*> wanted;
    for (const ObjectRef& object : selection) wanted.insert(object.get());
    std::vector<ObjectRef> kept;
    if (!wanted.empty())
        for (const ObjectRef& object : arrangedObjects())
            if (wanted.count(object.get())) kept.push_back(object);
    if (kept == selected_) return;
    selected_ = std::move(kept);
    emit selectionChanged();
}

}  // namespace cinebrook
