#pragma once

#include "FetchRequest.h"
#include "ManagedObject.h"
#include "ObjectChanges.h"
#include "StoreCoordinator.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace platform::objectstore {

// The one place where objects live and change: insert, delete, fetch, save, undo and redo.
// Main thread only.
//
// Changes are gathered into batches: every change made before processPendingChanges() runs
// forms one undo step and one notification to the change observers. With a Qt application
// object, processPendingChanges() runs by itself once control returns to the event loop.
class ObjectContext {
public:
    using ChangeObserver = std::function<void(const ObjectChanges&)>;
    // Asked to finish an edit in progress; false refuses (the edit cannot be committed).
    using Editor = std::function<bool()>;
    using Token = quint64;

    // Takes over what the coordinator's store holds; without a store the context starts
    // empty, works in memory and cannot save.
    explicit ObjectContext(std::shared_ptr<StoreCoordinator> coordinator);
    ~ObjectContext();
    ObjectContext(const ObjectContext&) = delete;
    ObjectContext& operator=(const ObjectContext&) = delete;

    const ObjectModel& model() const { return coordinator_->model(); }
    const QString& storeIdentifier() const { return storeIdentifier_; }

    // Null for an unknown entity. The new object has every attribute unset.
    ObjectRef insertObject(QStringView entityName);
    // The object leaves every relation (both sides) and the context. False when it is not a
    // live object of this context.
    bool deleteObject(const ObjectRef& object);
    // Live objects of the request's entity that match its predicate, in its order. Nothing,
    // with `error` set, for an unknown entity, a predicate that does not fit the entity or a
    // sort key that is not an attribute.
    std::vector<ObjectRef> fetch(const FetchRequest& request, QString* error = nullptr) const;
    // Counts every change to which objects live here and to their values and relations,
    // however made (undo and redo too), as soon as it is made: while it stays the same, a
    // fetch gives the same objects in the same order.
    quint64 changeCount() const { return changeCount_; }
    // The live object that ManagedObject::uri() named, saved or not; null otherwise.
    ObjectRef objectForUri(QStringView uri) const;

    // Whether objects were inserted, deleted or changed since the store was read or saved.
    bool hasChanges() const;
    // Writes every live object to the store when there are changes. On failure the changes
    // stay and `error` says why.
    bool save(QString* error = nullptr);

    void processPendingChanges();
    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();

    Token addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(Token token);

    Token addEditor(Editor editor);
    void removeEditor(Token token);
    // Asks every editor to commit; false as soon as one refuses.
    bool commitEditing();

private:
    friend class ManagedObject;

    struct Change {
        enum class Kind { Insert, Delete, SetAttribute, Link, Unlink };
        Kind kind;
        ObjectRef object;
        int index = -1;  // attribute or relationship
        QVariant before{};
        QVariant after{};
        ObjectRef other{};
    };
    using ChangeGroup = std::vector<Change>;

    QString uriFor(const ManagedObject& object) const;
    bool setAttribute(ManagedObject& object, int index, const QVariant& value);
    bool link(ManagedObject& object, int relationship, ManagedObject& other);
    bool unlink(ManagedObject& object, int relationship, ManagedObject& other);

    bool isLive(const ManagedObject& object) const;
    void loadContents(StoreSnapshot contents);
    void registerObject(ManagedObject& object);
    void unregisterObject(ManagedObject& object);
    void attach(ManagedObject& object, int relationship, ManagedObject& other);  // both sides, unrecorded
    void rawLink(ManagedObject& object, int relationship, ManagedObject& other);
    void rawUnlink(ManagedObject& object, int relationship, ManagedObject& other);
    void assignAttribute(ManagedObject& object, int index, const QVariant& value);

    void record(Change change);
    void replay(const Change& change, bool forward);
    void noteChanged(ManagedObject& object);
    void refreshSaveState(ManagedObject& object);
    void scheduleProcessing();
    void deliverPendingChanges();

    StoreSnapshot lendToSnapshot();
    void takeBackFromSnapshot(StoreSnapshot& contents);
    void markSaved();
    void detachEverything();

    std::shared_ptr<StoreCoordinator> coordinator_;
    QString storeIdentifier_;
    quint64 nextNumber_ = 1;
    quint64 changeCount_ = 0;

    std::map<const EntityDescription*, std::map<quint64, ObjectRef>> liveByEntity_;
    std::unordered_map<quint64, ManagedObject*> liveByNumber_;

    // Against the store file.
    std::set<quint64> insertedSinceSave_;
    std::set<quint64> updatedSinceSave_;
    std::map<quint64, ObjectRef> deletedSinceSave_;

    ChangeGroup openGroup_;
    std::vector<ChangeGroup> undoStack_;
    std::vector<ChangeGroup> redoStack_;
    bool replaying_ = false;

    std::map<quint64, ObjectRef> pendingInserted_;
    std::map<quint64, ObjectRef> pendingDeleted_;
    std::map<quint64, ObjectRef> pendingUpdated_;
    bool processingScheduled_ = false;

    std::map<Token, ChangeObserver> observers_;
    std::map<Token, Editor> editors_;
    Token nextToken_ = 1;

    QObject timerContext_;  // ends a scheduled processPendingChanges() with the context
};

}  // namespace platform::objectstore
