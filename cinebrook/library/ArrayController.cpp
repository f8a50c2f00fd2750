#include "ArrayController.h"

#include "Log.h"
#include "PredicateMatcher.h"

#include <algorithm>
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
    sortedAtChangeCount_.reset();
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
    if (concernsEntity(changes, entityName_)) rearrangeObjects();
}

void ArrayController::rearrangeObjects() {
    arranged_.clear();
    if (context_) {
        QString error;
        arranged_ = fetchArranged(error);
        if (!error.isEmpty()) platform::logMessage("Cannot arrange %s: %s", qPrintable(entityName_), qPrintable(error));
    }
    applySelection(selected_);
    emit arrangedObjectsChanged();
}

// What the context's fetch with the filter and sort descriptors gives, from the records
// already in sort order when nothing changed since they were sorted.
std::vector<ArrayController::ObjectRef> ArrayController::fetchArranged(QString& error) {
    const platform::objectstore::EntityDescription* entity = context_->model().entity(entityName_);
    // A request the context refuses is refused by the context itself, for its own reason.
    if (!entity || (filter_ && !filter_->problemFor(*entity).isEmpty()))
        return context_->fetch({entityName_, filter_, sortDescriptors_}, &error);
    const std::vector<ObjectRef>& sorted = sortedRecords(error);
    if (!filter_ || !error.isEmpty()) return sorted;
    return sortedRecordsMatching(*filter_, *entity);
}

// Marks the records of ages [begin, end) that match, by their sorted position.
void ArrayController::markMatching(const platform::objectstore::PredicateMatcher& matcher, std::size_t begin, std::size_t end,
                                   std::vector<char>& matched) const {
    // Reading a record, its values and their texts are three waits for memory, one after
    // the other; ask for each a little ahead of the records that come.
    constexpr std::size_t recordsAhead = 12;
    constexpr std::size_t valuesAhead = 8;
    constexpr std::size_t textsAhead = 4;
    for (std::size_t age = begin; age < end; ++age) {
        if (age + recordsAhead < end) __builtin_prefetch(recordsByAge_[age + recordsAhead].object);
        if (age + valuesAhead < end) matcher.prefetchValues(*recordsByAge_[age + valuesAhead].object);
        if (age + textsAhead < end) matcher.prefetchTexts(*recordsByAge_[age + textsAhead].object);
        if (matcher.matches(*recordsByAge_[age].object)) matched[recordsByAge_[age].sortedPosition] = 1;
    }
}

std::vector<ArrayController::ObjectRef> ArrayController::sortedRecordsMatching(
    const platform::objectstore::Predicate& predicate, const platform::objectstore::EntityDescription& entity) const {
    const platform::objectstore::PredicateMatcher matcher(predicate, entity);
    std::vector<char> matched(sortedRecords_.size(), 0);
    const std::size_t count = recordsByAge_.size();
    // A search runs on every keystroke: large libraries are searched by several threads at
    // once. The records do not change meanwhile (this thread waits), and each thread marks
    // its own elements of `matched`.
    const std::size_t threads = count >= parallelMatchMinimum && matcher.readsAttributesOnly()
                                    ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4)
                                    : 1;
    const std::size_t share = (count + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (std::size_t begin = share; begin < count; begin += share)
        helpers.emplace_back([&, begin] { markMatching(matcher, begin, std::min(count, begin + share), matched); });
    markMatching(matcher, 0, std::min(count, share), matched);
    for (std::thread& helper : helpers) helper.join();

    std::vector<ObjectRef> kept;
    for (std::size_t position = 0; position < sortedRecords_.size(); ++position)
        if (matched[position]) kept.push_back(sortedRecords_[position]);
    return kept;
}

const std::vector<ArrayController::ObjectRef>& ArrayController::sortedRecords(QString& error) {
    const quint64 changeCount = context_->changeCount();
    if (sortedAtChangeCount_ == changeCount && sortedBy_ == sortDescriptors_) return sortedRecords_;
    sortedRecords_ = context_->fetch({entityName_, std::nullopt, sortDescriptors_}, &error);
    if (error.isEmpty()) sortedAtChangeCount_ = changeCount;
    else sortedAtChangeCount_.reset();
    sortedBy_ = sortDescriptors_;
    std::vector<std::pair<quint64, std::uint32_t>> numbered;  // object number, sorted position
    numbered.reserve(sortedRecords_.size());
    for (std::size_t position = 0; position < sortedRecords_.size(); ++position)
        numbered.emplace_back(sortedRecords_[position]->objectNumber(), static_cast<std::uint32_t>(position));
    std::sort(numbered.begin(), numbered.end());
    recordsByAge_.clear();
    recordsByAge_.reserve(numbered.size());
    for (const auto& [number, position] : numbered) recordsByAge_.push_back({sortedRecords_[position].get(), position});
    return sortedRecords_;
}

std::vector<ArrayController::ObjectRef> ArrayController::selectedObjects() const { return selected_; }

std::vector<int> ArrayController::selectionIndexes() const {
    std::unordered_set<const platform::objectstore::ManagedObject*> selected;
    for (const ObjectRef& object : selected_) selected.insert(object.get());
    std::vector<int> indexes;
    for (std::size_t i = 0; i < arranged_.size(); ++i)
        if (selected.count(arranged_[i].get())) indexes.push_back(static_cast<int>(i));
    return indexes;
}

void ArrayController::setSelectedObjects(const std::vector<ObjectRef>& objects) { applySelection(objects); }

void ArrayController::setSelectionIndexes(const std::vector<int>& indexes) {
    std::vector<ObjectRef> objects;
    for (int index : indexes)
        if (index >= 0 && static_cast<std::size_t>(index) < arranged_.size()) objects.push_back(arranged_[static_cast<std::size_t>(index)]);
    applySelection(std::move(objects));
}

std::optional<int> ArrayController::firstSelectionIndex() const {
    if (selected_.empty()) return std::nullopt;
    const auto found = std::find(arranged_.begin(), arranged_.end(), selected_.front());
    if (found == arranged_.end()) return std::nullopt;
    return static_cast<int>(found - arranged_.begin());
}

bool ArrayController::canSelectNext() const {
    const std::optional<int> first = firstSelectionIndex();
    return first && static_cast<std::size_t>(*first) + 1 < arranged_.size();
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
    for (const ObjectRef& object : arranged_)
        if (wanted.count(object.get())) kept.push_back(object);
    if (kept == selected_) return;
    selected_ = std::move(kept);
    emit selectionChanged();
}

}  // namespace cinebrook
