/*
 * Reads come straight from the object's own attribute and relation arrays, found through the
 * entity's name lookups. Writes check the key and relation kind here and then call the context's
 * setAttribute, link and unlink, which do the checking, recording and two-sided updates. Once the
 * context has detached the object (context_ null), every write fails and uri() is empty.
 */
#include "ManagedObject.h"

#include "ObjectContext.h"

namespace platform::objectstore {

// attributes_ and relations_ get one slot per attribute and relationship, so indexes from the
// entity address them directly.
ManagedObject::ManagedObject(ConstructionKey, ObjectContext* context, std::shared_ptr<const ObjectModel> model,
                             const EntityDescription& entity, quint64 number)
    : context_(context),
      model_(std::move(model)),
      entity_(&entity),
      number_(number),
      attributes_(entity.attributes().size()),
      relations_(entity.relationships().size()) {}

QString ManagedObject::uri() const { return context_ ? context_->uriFor(*this) : QString(); }

QVariant ManagedObject::value(QStringView key) const {
    // The name is looked up as an attribute first, so an attribute wins over a relationship with
    // the same name.
    int index = entity_->attributeIndex(key);
    if (index >= 0) return attribute(index);
    index = entity_->relationshipIndex(key);
    if (index < 0) return {};
    // A to-one relation gives its object or an invalid variant. A to-many relation gives a list,
    // which may be empty.
    if (!entity_->relationships()[static_cast<std::size_t>(index)].toMany) {
        ObjectRef other = relatedObject(key);
        return other ? QVariant::fromValue(other) : QVariant();
    }
    QVariantList objects;
    for (const ObjectRef& other : relatedObjects(key)) objects.append(QVariant::fromValue(other));
    return objects;
}

QString ManagedObject::stringValue(QStringView key) const { return value(key).toString(); }

qint64 ManagedObject::integerValue(QStringView key) const { return value(key).toLongLong(); }

bool ManagedObject::boolValue(QStringView key) const { return value(key).toBool(); }

bool ManagedObject::setValue(QStringView key, const QVariant& value) {
    int index = entity_->attributeIndex(key);
    // An unknown key or a detached object fails before the context is asked. The context then
    // rejects values of the wrong type and deleted objects.
    return index >= 0 && context_ && context_->setAttribute(*this, index, value);
}

ObjectRef ManagedObject::relatedObject(QStringView key) const {
    int index = entity_->relationshipIndex(key);
    // A to-many key has no `one` pointer, so asking it for a to-one object also gives null.
    if (index < 0 || !relation(index).one) return nullptr;
    return relation(index).one->shared_from_this();
}

std::vector<ObjectRef> ManagedObject::relatedObjects(QStringView key) const {
    std::vector<ObjectRef> objects;
    int index = entity_->relationshipIndex(key);
    // A to-one key has an empty `many` map, so it gives an empty list rather than its object.
    if (index < 0) return objects;
    objects.reserve(relation(index).many.size());
    for (const auto& [number, other] : relation(index).many) objects.push_back(other->shared_from_this());
    return objects;
}

bool ManagedObject::setRelatedObject(QStringView key, const ObjectRef& object) {
    int index = entity_->relationshipIndex(key);
    if (index < 0 || !context_ || entity_->relationships()[static_cast<std::size_t>(index)].toMany) return false;
    // Clearing a to-one relation that holds nothing succeeds without asking the context.
    if (!object) {
        ManagedObject* current = relation(index).one;
        return !current || context_->unlink(*this, index, *current);
    }
    return context_->link(*this, index, *object);
}

bool ManagedObject::addRelatedObject(QStringView key, const ObjectRef& object) {
    int index = entity_->relationshipIndex(key);
    if (index < 0 || !object || !context_ || !entity_->relationships()[static_cast<std::size_t>(index)].toMany)
        return false;
    return context_->link(*this, index, *object);
}

bool ManagedObject::removeRelatedObject(QStringView key, const ObjectRef& object) {
    int index = entity_->relationshipIndex(key);
    if (index < 0 || !object || !context_ || !entity_->relationships()[static_cast<std::size_t>(index)].toMany)
        return false;
    return context_->unlink(*this, index, *object);
}

bool ManagedObject::holds(int relationship, const ManagedObject& other) const {
    const RelationSlot& slot = relation(relationship);
    // Both slot kinds are checked, so callers need not know whether the relationship is to-one or
    // to-many.
    return slot.one == &other || slot.many.count(other.number_) != 0;
}

}  // namespace platform::objectstore
