#pragma once

#include "EntityDescription.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace platform::objectstore {

class ManagedObject;
class ObjectContext;
class ObjectModel;
using ObjectRef = std::shared_ptr<ManagedObject>;

// One record of an entity, living in one ObjectContext. Every change goes through the
// context, which records it for undo, for saving and for its change observers. A deleted
// object keeps its values but refuses changes and leaves every relation.
class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };

public:
    // Only a context makes objects (ObjectContext::insertObject). The entity belongs to
    // `model`, which the object keeps alive.
    ManagedObject(ConstructionKey, ObjectContext* context, std::shared_ptr<const ObjectModel> model,
                  const EntityDescription& entity, quint64 number);
    ManagedObject(const ManagedObject&) = delete;
    ManagedObject& operator=(const ManagedObject&) = delete;

    const EntityDescription& entity() const { return *entity_; }
    const QString& entityName() const { return entity_->name(); }
    // Given at insertion and kept for good, saved or not; never reused within a store.
    quint64 objectNumber() const { return number_; }
    // Names this object within its store; ObjectContext::objectForUri finds it again, also in
    // another process once saved. Empty once the context is gone.
    QString uri() const;
    bool isDeleted() const { return !registered_; }

    // An attribute's value (null when unset); a to-one relation's object as an ObjectRef in
    // the variant (null when none); a to-many relation's objects as a QVariantList of them.
    QVariant value(QStringView key) const;
    // An attribute's value by its index in the entity, without copying it: for reading one
    // attribute of many objects after one EntityDescription::attributeIndex look-up.
    const QVariant& attributeValue(int index) const { return attribute(index); }
    QString stringValue(QStringView key) const;
    qint64 integerValue(QStringView key) const;
    bool boolValue(QStringView key) const;
    // Attributes only. False (nothing changes) for an unknown key, a value that does not fit
    // the attribute's type, or a deleted object. A null value unsets the attribute.
    bool setValue(QStringView key, const QVariant& value);

    ObjectRef relatedObject(QStringView key) const;                // to-one
    std::vector<ObjectRef> relatedObjects(QStringView key) const;  // to-many, in insertion order
    // Both sides of the relation change together. False for an unknown key, a wrong kind
    // of relation, an object of another entity or context, or a deleted object.
    bool setRelatedObject(QStringView key, const ObjectRef& object);  // null clears
    bool addRelatedObject(QStringView key, const ObjectRef& object);
    bool removeRelatedObject(QStringView key, const ObjectRef& object);

private:
    friend class ObjectContext;

    struct RelationSlot {
        ManagedObject* one = nullptr;
        std::map<quint64, ManagedObject*> many;  // by object number: insertion order
    };

    const QVariant& attribute(int index) const { return attributes_[static_cast<std::size_t>(index)]; }
    RelationSlot& relation(int index) { return relations_[static_cast<std::size_t>(index)]; }
    const RelationSlot& relation(int index) const { return relations_[static_cast<std::size_t>(index)]; }
    bool holds(int relationship, const ManagedObject& other) const;

    ObjectContext* context_;
    std::shared_ptr<const ObjectModel> model_;  // an object may outlive its context
    const EntityDescription* entity_;
    quint64 number_;
    std::vector<QVariant> attributes_;
    std::vector<RelationSlot> relations_;
    bool registered_ = false;  // live in the context (inserted or loaded, not deleted)
    bool persisted_ = false;   // present in the store file as last read or written
    bool updated_ = false;     // changed since then
};

}  // namespace platform::objectstore
