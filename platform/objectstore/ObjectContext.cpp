/*
 * Keeps every live object in two indexes, one by entity and one by number. Each change goes
 * through record() into an open undo group, and through noteChanged() or register/unregister into
 * pending notification maps and, via refreshSaveState(), into the since-save sets.
 * scheduleProcessing() posts one zero-delay call to processPendingChanges(), which closes the open
 * group as one undo step and delivers the pending maps to observers. Undo and redo replay a group
 * with recording off, so replayed changes reach notifications and save state but not the stacks.
 * Saving lends the attribute values to a snapshot and takes them back after the coordinator writes
 * it.
 */
#include "ObjectContext.h"

#include "AttributeValue.h"
#include "PredicateMatcher.h"
#include "SortKey.h"
#include "ValueComparison.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>

namespace platform::objectstore {

namespace {

const QString uriScheme = QStringLiteral("x-objectstore://");

// Changes are undone last first and redone first first.
template <typename Group, typename Visit>
void visitInOrder(const Group& group, bool forward, Visit visit) {
    // Undo passes forward false, so a group [insert A, link A–B] is undone as unlink A–B and then
    // unregister A.
    if (forward) std::for_each(group.begin(), group.end(), visit);
    else std::for_each(group.rbegin(), group.rend(), visit);
}

// Stable: objects that compare equal on every key keep their order.
void sortByAttributes(std::vector<ObjectRef>& objects, const std::vector<int>& attributeIndexes,
                      const std::vector<SortDescriptor>& descriptors) {
    const std::size_t keyCount = attributeIndexes.size();
    if (keyCount == 0 || objects.size() < 2) return;
    std::vector<SortKey> keys;
    // Keys are built once per object and sort key, in a flat row-major array, so the comparator
    // does no lookups. With 3 objects and 2 keys, object 2's second key sits at 2 * 2 + 1 = 5.
    keys.reserve(objects.size() * keyCount);
    for (const ObjectRef& object : objects)
        for (int index : attributeIndexes) keys.emplace_back(object->attributeValue(index));
    std::vector<std::uint32_t> order(objects.size());
    std::iota(order.begin(), order.end(), 0U);
    // Positions are sorted rather than ObjectRefs. The first differing key decides, in its
    // descriptor's direction, and a full tie returns false so stable_sort keeps the incoming
    // number order.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t left, std::uint32_t right) {
        for (std::size_t key = 0; key < keyCount; ++key) {
            const int byKey = keys[left * keyCount + key].compare(keys[right * keyCount + key]);
            if (byKey != 0) return descriptors[key].ascending ? byKey < 0 : byKey > 0;
        }
        return false;
    });
    std::vector<ObjectRef> sorted;
    sorted.reserve(objects.size());
    // order is a permutation of 0..n-1, so each object is moved out exactly once.
    for (std::uint32_t position : order) sorted.push_back(std::move(objects[position]));
    objects = std::move(sorted);
}

}  // namespace

ObjectContext::ObjectContext(std::shared_ptr<StoreCoordinator> coordinator) : coordinator_(std::move(coordinator)) {
    // Loading may set storeIdentifier_ from the file. Only when that leaves it empty, or there is
    // no store, is a random identifier made, so URIs of a stored context stay the same when it is
    // loaded again.
    if (coordinator_->hasStore()) loadContents(coordinator_->takeLoadedContents());
    if (storeIdentifier_.isEmpty()) storeIdentifier_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

ObjectContext::~ObjectContext() { detachEverything(); }

// Objects can outlive the context in the hands of callers; they must not reach it, or
// objects it kept alive, afterwards.
void ObjectContext::detachEverything() {
    auto detach = [](const ObjectRef& object) {
        if (!object) return;
        // A null context_ makes isLive false and uri() empty. Clearing the relation pointers keeps
        // callers from following them into objects this context may free.
        object->context_ = nullptr;
        for (auto& slot : object->relations_) {
            slot.one = nullptr;
            slot.many.clear();
        }
    };
    for (auto& [entity, objects] : liveByEntity_)
        for (auto& [number, object] : objects) detach(object);
    // Deleted objects, and objects held only by undo or redo groups, are detached too, since
    // callers may hold them as well.
    for (auto& [number, object] : deletedSinceSave_) detach(object);
    auto detachGroup = [&](const ChangeGroup& group) {
        for (const Change& change : group) {
            detach(change.object);
            detach(change.other);
        }
    };
    for (const ChangeGroup& group : undoStack_) detachGroup(group);
    for (const ChangeGroup& group : redoStack_) detachGroup(group);
    detachGroup(openGroup_);
}

void ObjectContext::loadContents(StoreSnapshot contents) {
    storeIdentifier_ = contents.storeIdentifier;
    nextNumber_ = contents.nextNumber;
    liveByNumber_.reserve(contents.objects.size());
    for (StoredObject& stored : contents.objects) {
        auto object = std::make_shared<ManagedObject>(ManagedObject::ConstructionKey{}, this, coordinator_->sharedModel(), *stored.entity,
                                                      stored.number);
        object->attributes_ = std::move(stored.attributes);
        // Loaded objects are marked persisted and registered directly, not through registerObject.
        // Loading therefore records nothing for undo, reports nothing to observers and counts
        // nothing as unsaved.
        object->persisted_ = true;
        object->registered_ = true;
        liveByNumber_.emplace(stored.number, object.get());
        // A table is written in number order, so each object usually goes last.
        auto& ofEntity = liveByEntity_[stored.entity];
        ofEntity.emplace_hint(ofEntity.end(), stored.number, std::move(object));
    }
    // Relations are attached only once every object exists, so a link may name an object later in
    // the list. Numbers with no loaded object are skipped, and attach sets both sides because the
    // file keeps one.
    for (const StoredObject& stored : contents.objects) {
        ManagedObject& object = *liveByNumber_.at(stored.number);
        for (std::size_t i = 0; i < stored.relations.size(); ++i)
            for (quint64 number : stored.relations[i])
                if (auto other = liveByNumber_.find(number); other != liveByNumber_.end())
                    attach(object, static_cast<int>(i), *other->second);
    }
}

ObjectRef ObjectContext::insertObject(QStringView entityName) {
    const EntityDescription* entity = model().entity(entityName);
    if (!entity) return nullptr;
    // nextNumber_ only grows and is restored from the file, so numbers are not handed out twice
    // within a store.
    auto object = std::make_shared<ManagedObject>(ManagedObject::ConstructionKey{}, this, coordinator_->sharedModel(), *entity, nextNumber_++);
    // The Insert change follows the registration, and later edits of the object follow it in the
    // group. Undo, running last first, therefore undoes those edits before unregistering the
    // object.
    registerObject(*object);
    record({Change::Kind::Insert, object});
    return object;
}

bool ObjectContext::deleteObject(const ObjectRef& object) {
    if (!object || !isLive(*object)) return false;
    // Each removal goes through unlink() and is recorded, so undo restores the relations. The
    // to-many loop always takes the first entry because unlink erases it.
    for (std::size_t i = 0; i < object->relations_.size(); ++i) {
        const int relationship = static_cast<int>(i);
        if (ManagedObject* other = object->relation(relationship).one) unlink(*object, relationship, *other);
        while (!object->relation(relationship).many.empty())
            unlink(*object, relationship, *object->relation(relationship).many.begin()->second);
    }
    // Delete is recorded after the unlinks, so undo, running in reverse, re-registers the object
    // before relinking it. noteChanged only marks registered objects as updated.
    record({Change::Kind::Delete, object});
    unregisterObject(*object);
    return true;
}

bool ObjectContext::isLive(const ManagedObject& object) const { return object.context_ == this && object.registered_; }

void ObjectContext::registerObject(ManagedObject& object) {
    ++changeCount_;
    object.registered_ = true;
    liveByNumber_[object.number_] = &object;
    liveByEntity_[object.entity_][object.number_] = object.shared_from_this();
    // An object that comes back in the same batch it was deleted in, as when a delete is undone,
    // is reported as inserted and not as deleted.
    pendingDeleted_.erase(object.number_);
    pendingInserted_[object.number_] = object.shared_from_this();
    refreshSaveState(object);
}

void ObjectContext::unregisterObject(ManagedObject& object) {
    // keep holds a reference while the object leaves liveByEntity_, until pendingDeleted_ takes it
    // over.
    ObjectRef keep = object.shared_from_this();
    ++changeCount_;
    object.registered_ = false;
    liveByNumber_.erase(object.number_);
    liveByEntity_[object.entity_].erase(object.number_);
    // An object inserted and deleted within one batch ends up only in the deleted list, as
    // ObjectChanges promises.
    pendingInserted_.erase(object.number_);
    pendingUpdated_.erase(object.number_);
    pendingDeleted_[object.number_] = keep;
    refreshSaveState(object);
}

bool ObjectContext::setAttribute(ManagedObject& object, int index, const QVariant& value) {
    if (!isLive(object)) return false;
    std::optional<QVariant> converted =
        toAttributeValue(value, object.entity_->attributes()[static_cast<std::size_t>(index)].type);
    // A value that does not fit the attribute's type gives no converted value, and then nothing
    // changes.
    if (!converted) return false;
    const QVariant& current = object.attribute(index);
    // An equal value, or null over an unset attribute, succeeds as a no-op: nothing is recorded,
    // counted or reported.
    if (current.isValid() == converted->isValid() && valuesEqual(current, *converted)) return true;
    // Both the old and the new value are kept, so undo and redo can each assign theirs.
    record({Change::Kind::SetAttribute, object.shared_from_this(), index, current, *converted});
    assignAttribute(object, index, *converted);
    return true;
}

void ObjectContext::assignAttribute(ManagedObject& object, int index, const QVariant& value) {
    object.attributes_[static_cast<std::size_t>(index)] = value;
    noteChanged(object);
}

bool ObjectContext::link(ManagedObject& object, int relationship, ManagedObject& other) {
    if (!isLive(object) || !isLive(other) || other.entity_ != &object.entity_->destination(relationship)) return false;
    // A link that already exists succeeds without recording anything.
    if (object.holds(relationship, other)) return true;
    // A to-one side first drops its partner (recorded), so the link moves rather than adds.
    // Linking A to B while A holds C unlinks A–C, and while B's inverse holds D it unlinks D–B. A
    // to-many side has no `one` partner and skips this.
    if (ManagedObject* previous = object.relation(relationship).one) unlink(object, relationship, *previous);
    const int inverse = object.entity_->inverseIndex(relationship);
    if (ManagedObject* previous = other.relation(inverse).one) unlink(other, inverse, *previous);
    record({Change::Kind::Link, object.shared_from_this(), relationship, {}, {}, other.shared_from_this()});
    rawLink(object, relationship, other);
    return true;
}

bool ObjectContext::unlink(ManagedObject& object, int relationship, ManagedObject& other) {
    if (!isLive(object) || !isLive(other)) return false;
    // Unlinking a pair that is not linked succeeds without recording anything.
    if (!object.holds(relationship, other)) return true;
    record({Change::Kind::Unlink, object.shared_from_this(), relationship, {}, {}, other.shared_from_this()});
    rawUnlink(object, relationship, other);
    return true;
}

void ObjectContext::attach(ManagedObject& object, int relationship, ManagedObject& other) {
    auto attachSide = [](ManagedObject& from, int index, ManagedObject& to) {
        // A to-many side is keyed by object number, so attaching the same pair twice leaves one
        // entry.
        if (from.entity_->relationships()[static_cast<std::size_t>(index)].toMany) from.relation(index).many[to.number_] = &to;
        else from.relation(index).one = &to;
    };
    attachSide(object, relationship, other);
    attachSide(other, object.entity_->inverseIndex(relationship), object);
}

void ObjectContext::rawLink(ManagedObject& object, int relationship, ManagedObject& other) {
    attach(object, relationship, other);
    noteChanged(object);
    noteChanged(other);
}

void ObjectContext::rawUnlink(ManagedObject& object, int relationship, ManagedObject& other) {
    auto detach = [](ManagedObject& from, int index, ManagedObject& to) {
        auto& slot = from.relation(index);
        // Both slot kinds are cleared, so the code needs no check of which kind the relationship
        // is.
        if (slot.one == &to) slot.one = nullptr;
        slot.many.erase(to.number_);
    };
    detach(object, relationship, other);
    detach(other, object.entity_->inverseIndex(relationship), object);
    noteChanged(object);
    noteChanged(other);
}

void ObjectContext::noteChanged(ManagedObject& object) {
    // changeCount_ rises even for objects that are not live. Pending lists and save state are
    // touched only for registered objects of this context.
    ++changeCount_;
    if (!object.registered_ || object.context_ != this) return;
    object.updated_ = true;
    // An object inserted in this batch is reported only as inserted.
    if (!pendingInserted_.count(object.number_)) pendingUpdated_[object.number_] = object.shared_from_this();
    refreshSaveState(object);
    scheduleProcessing();
}

void ObjectContext::refreshSaveState(ManagedObject& object) {
    const quint64 number = object.number_;
    // Save state comes from the flags alone, so it is right after any sequence of changes. An
    // unsaved object that is inserted and then deleted lands in no set, since it was never
    // persisted.
    const bool inserted = object.registered_ && !object.persisted_;
    const bool updated = object.registered_ && object.persisted_ && object.updated_;
    const bool deleted = !object.registered_ && object.persisted_;
    if (inserted) insertedSinceSave_.insert(number);
    else insertedSinceSave_.erase(number);
    if (updated) updatedSinceSave_.insert(number);
    else updatedSinceSave_.erase(number);
    // A deleted object that is in the file is kept alive here until the next save.
    if (deleted) deletedSinceSave_[number] = object.shared_from_this();
    else deletedSinceSave_.erase(number);
    scheduleProcessing();
}

void ObjectContext::record(Change change) {
    // While undo or redo replays a group, nothing is recorded, so replay neither opens a new step
    // nor clears the redo stack.
    if (!replaying_) openGroup_.push_back(std::move(change));
}

void ObjectContext::replay(const Change& change, bool forward) {
    ManagedObject& object = *change.object;
    switch (change.kind) {
    case Change::Kind::Insert:
        // Replay uses register/unregister and the raw link calls, without link()'s checks or
        // partner unlinks. Those unlinks are already in the group as changes of their own.
        forward ? registerObject(object) : unregisterObject(object);
        break;
    case Change::Kind::Delete:
        forward ? unregisterObject(object) : registerObject(object);
        break;
    case Change::Kind::SetAttribute:
        assignAttribute(object, change.index, forward ? change.after : change.before);
        break;
    case Change::Kind::Link:
        forward ? rawLink(object, change.index, *change.other) : rawUnlink(object, change.index, *change.other);
        break;
    case Change::Kind::Unlink:
        forward ? rawUnlink(object, change.index, *change.other) : rawLink(object, change.index, *change.other);
        break;
    }
}

void ObjectContext::processPendingChanges() {
    // The flag clears first, so changes that observers make while they are told schedule another
    // run.
    processingScheduled_ = false;
    if (!openGroup_.empty()) {
        undoStack_.push_back(std::move(openGroup_));
        openGroup_.clear();
        // A new undo step follows the current state, so the redo steps no longer apply and are
        // dropped.
        redoStack_.clear();
    }
    deliverPendingChanges();
}

void ObjectContext::scheduleProcessing() {
    // Without a Qt application object nothing is posted, and callers must run
    // processPendingChanges() themselves.
    if (processingScheduled_ || !QCoreApplication::instance()) return;
    processingScheduled_ = true;
    // timerContext_ is destroyed with the context, so the posted call never reaches a destroyed
    // context.
    QTimer::singleShot(0, &timerContext_, [this] { processPendingChanges(); });
}

void ObjectContext::deliverPendingChanges() {
    ObjectChanges changes;
    for (auto& [number, object] : pendingInserted_) changes.inserted.push_back(object);
    for (auto& [number, object] : pendingDeleted_) changes.deleted.push_back(object);
    for (auto& [number, object] : pendingUpdated_) changes.updated.push_back(object);
    changes.changeCount = changeCount_;
    pendingInserted_.clear();
    pendingDeleted_.clear();
    pendingUpdated_.clear();
    if (changes.isEmpty()) return;
    // Observers may add or remove observers while they are told.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers)
        if (observers_.count(token)) observer(changes);
}

// An open group counts as undoable because undo() closes it first.
bool ObjectContext::canUndo() const { return !openGroup_.empty() || !undoStack_.empty(); }

// Redo waits while a group is open, because closing that group clears the redo stack.
bool ObjectContext::canRedo() const { return openGroup_.empty() && !redoStack_.empty(); }

bool ObjectContext::undo() {
    // Closing the open group first makes the most recent edits the step that is undone.
    processPendingChanges();
    if (undoStack_.empty()) return false;
    ChangeGroup group = std::move(undoStack_.back());
    undoStack_.pop_back();
    replaying_ = true;
    visitInOrder(group, false, [this](const Change& change) { replay(change, false); });
    replaying_ = false;
    redoStack_.push_back(std::move(group));
    // Replay filled the pending maps, and observers hear of them at once rather than on the next
    // event-loop turn.
    deliverPendingChanges();
    return true;
}

bool ObjectContext::redo() {
    processPendingChanges();
    if (redoStack_.empty()) return false;
    ChangeGroup group = std::move(redoStack_.back());
    redoStack_.pop_back();
    replaying_ = true;
    visitInOrder(group, true, [this](const Change& change) { replay(change, true); });
    replaying_ = false;
    undoStack_.push_back(std::move(group));
    deliverPendingChanges();
    return true;
}

std::vector<ObjectRef> ObjectContext::fetch(const FetchRequest& request, QString* error) const {
    auto refuse = [&](const QString& why) {
        if (error) *error = why;
        return std::vector<ObjectRef>();
    };
    const EntityDescription* entity = model().entity(request.entityName);
    if (!entity) return refuse(QStringLiteral("no entity \"%1\"").arg(request.entityName));
    if (request.predicate) {
        QString problem = request.predicate->problemFor(*entity);
        if (!problem.isEmpty()) return refuse(problem);
    }
    std::vector<int> sortIndexes;
    for (const SortDescriptor& descriptor : request.sortDescriptors) {
        // Sort keys become attribute indexes before any object is read. A key that is not an
        // attribute refuses the whole fetch.
        sortIndexes.push_back(entity->attributeIndex(descriptor.key));
        if (sortIndexes.back() < 0) return refuse(QStringLiteral("%1 has no attribute \"%2\" to sort by").arg(entity->name(), descriptor.key));
    }
    std::vector<ObjectRef> objects;
    // An entity with no live objects may have no map at all, and then the fetch gives nothing.
    if (auto live = liveByEntity_.find(entity); live != liveByEntity_.end()) {
        std::optional<PredicateMatcher> matcher;
        // The predicate is matched against the entity once here and then applied to each object.
        if (request.predicate) matcher.emplace(*request.predicate, *entity);
        for (const auto& [number, object] : live->second)
            if (!matcher || matcher->matches(*object)) objects.push_back(object);
    }
    sortByAttributes(objects, sortIndexes, request.sortDescriptors);
    if (error) error->clear();
    return objects;
}

QString ObjectContext::uriFor(const ManagedObject& object) const {
    return uriScheme + storeIdentifier_ + QLatin1Char('/') + object.entityName() + QStringLiteral("/p") +
           QString::number(object.number_);
}

ObjectRef ObjectContext::objectForUri(QStringView uri) const {
    if (!uri.startsWith(uriScheme)) return nullptr;
    const QList<QStringView> parts = uri.mid(uriScheme.size()).split(u'/');
    if (parts.size() != 3 || parts[0] != storeIdentifier_ || !parts[2].startsWith(u'p')) return nullptr;
    bool ok = false;
    // toULongLong rejects an empty or non-numeric remainder, as in "p" or "pX".
    const quint64 number = parts[2].mid(1).toULongLong(&ok);
    auto found = ok ? liveByNumber_.find(number) : liveByNumber_.end();
    // The entity part must match the found object's entity, so a URI with the right number but a
    // wrong entity finds nothing.
    if (found == liveByNumber_.end() || found->second->entityName() != parts[1]) return nullptr;
    return found->second->shared_from_this();
}

bool ObjectContext::hasChanges() const {
    return !insertedSinceSave_.empty() || !updatedSinceSave_.empty() || !deletedSinceSave_.empty();
}

bool ObjectContext::save(QString* error) {
    // Pending changes are processed first, so what is saved ends one undo step and observers have
    // already heard of it.
    processPendingChanges();
    if (!hasChanges()) return true;
    StoreSnapshot contents = lendToSnapshot();
    struct TakeBack {
        ObjectContext& context;
        StoreSnapshot& contents;
        ~TakeBack() { context.takeBackFromSnapshot(contents); }
    } takeBack{*this, contents};
    if (!coordinator_->save(contents, error)) return false;
    // Only a successful write marks the objects saved. On failure the since-save sets stay as they
    // were.
    markSaved();
    return true;
}

// The objects' values move into the snapshot for the time of a save and back afterwards:
// copying (and freeing) every value of a large store cost more than writing it.
StoreSnapshot ObjectContext::lendToSnapshot() {
    // Objects go out entity by entity in model order and, within an entity, in number order.
    StoreSnapshot contents{storeIdentifier_, nextNumber_, {}};
    contents.objects.reserve(liveByNumber_.size());
    for (const EntityDescription& entity : model().entities()) {
        auto live = liveByEntity_.find(&entity);
        if (live == liveByEntity_.end()) continue;
        for (const auto& [number, object] : live->second) {
            // The move leaves object->attributes_ empty until takeBackFromSnapshot, so nothing may
            // read attribute values while the coordinator writes.
            contents.objects.push_back({&entity, number, std::move(object->attributes_), {}});
            // The file keeps one side of each relation; the other is derived from it. Lists
            // are made only for objects that have something to list: one small allocation
            // per object was most of what a save spent beyond writing.
            std::vector<std::vector<quint64>>& relations = contents.objects.back().relations;
            for (std::size_t i = 0; i < object->relations_.size(); ++i) {
                const ManagedObject::RelationSlot& slot = object->relations_[i];
                if (!entity.isStoredSide(static_cast<int>(i)) || (!slot.one && slot.many.empty())) continue;
                // Resizing to the relationship count is a no-op after the first time. Objects with
                // nothing to store keep an empty list.
                relations.resize(object->relations_.size());
                if (slot.one) relations[i].push_back(slot.one->number_);
                for (const auto& [otherNumber, other] : slot.many) relations[i].push_back(otherNumber);
            }
        }
    }
    return contents;
}

void ObjectContext::takeBackFromSnapshot(StoreSnapshot& contents) {
    // Every stored object came from the live indexes, so at() finds each number.
    for (StoredObject& stored : contents.objects) liveByNumber_.at(stored.number)->attributes_ = std::move(stored.attributes);
}

void ObjectContext::markSaved() {
    for (auto& [entity, objects] : liveByEntity_) {
        for (auto& [number, object] : objects) {
            // Every live object now matches the file.
            object->persisted_ = true;
            object->updated_ = false;
        }
    }
    // Deleted objects are no longer in the file, so one brought back by undo counts as inserted
    // since the save.
    for (auto& [number, object] : deletedSinceSave_) object->persisted_ = false;
    insertedSinceSave_.clear();
    updatedSinceSave_.clear();
    deletedSinceSave_.clear();
}

ObjectContext::Token ObjectContext::addChangeObserver(ChangeObserver observer) {
    observers_.emplace(nextToken_, std::move(observer));
    // Observers and editors share one token counter, so each token names exactly one of them.
    return nextToken_++;
}

void ObjectContext::removeChangeObserver(Token token) { observers_.erase(token); }

ObjectContext::Token ObjectContext::addEditor(Editor editor) {
    editors_.emplace(nextToken_, std::move(editor));
    return nextToken_++;
}

void ObjectContext::removeEditor(Token token) { editors_.erase(token); }

bool ObjectContext::commitEditing() {
    // The editors are copied because an editor may add or remove editors while it commits. One
    // removed earlier in the round is skipped, and the first refusal stops the rest.
    const auto editors = editors_;
    for (const auto& [token, editor] : editors)
        if (editors_.count(token) && !editor()) return false;
    return true;
}

}  // namespace platform::objectstore
