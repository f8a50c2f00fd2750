#include "PredicateMatcher.h"

#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ValueComparison.h"

#include <algorithm>

namespace platform::objectstore {

namespace {

// The attribute a one-key path names; -1 for a relationship or a longer path, which are
// walked as Predicate::matches walks them.
int attributeIndexOf(const QStringList& keyPath, const EntityDescription& entity) {
    if (keyPath.size() != 1 || entity.relationshipIndex(keyPath.first()) >= 0) return -1;
    return entity.attributeIndex(keyPath.first());
}

}  // namespace

PredicateMatcher::PredicateMatcher(const Predicate& predicate, const EntityDescription& entity) : predicate_(predicate) {
    const Predicate::Node& node = *predicate_.node_;
    if (node.kind == Predicate::Kind::And || node.kind == Predicate::Kind::Or) {
        test_ = node.kind == Predicate::Kind::And ? Test::AllOf : Test::AnyOf;
        for (const Predicate& part : node.parts) {
            parts_.emplace_back(part, entity);
            for (int index : parts_.back().attributesRead_)
                if (std::find(attributesRead_.begin(), attributesRead_.end(), index) == attributesRead_.end())
                    attributesRead_.push_back(index);
        }
        return;
    }
    // A one-key path reaches one value, so ANY over it is the comparison itself.
    attributeIndex_ = attributeIndexOf(node.keyPath, entity);
    if (attributeIndex_ < 0) return;
    attributesRead_.push_back(attributeIndex_);
    switch (node.kind) {
    case Predicate::Kind::Equal:
        test_ = Test::AttributeEqual;
        break;
    case Predicate::Kind::In:
        test_ = Test::AttributeIn;
        break;
    case Predicate::Kind::Contains:
        test_ = Test::AttributeContains;
        needle_.emplace(node.value.toString());
        break;
    case Predicate::Kind::And:
    case Predicate::Kind::Or:
        break;
    }
}

bool PredicateMatcher::readsAttributesOnly() const {
    return test_ != Test::KeyPath &&
           std::all_of(parts_.begin(), parts_.end(), [](const PredicateMatcher& part) { return part.readsAttributesOnly(); });
}

bool PredicateMatcher::matches(const ManagedObject& object) const {
    switch (test_) {
    case Test::AllOf:
        return std::all_of(parts_.begin(), parts_.end(), [&](const PredicateMatcher& part) { return part.matches(object); });
    case Test::AnyOf:
        return std::any_of(parts_.begin(), parts_.end(), [&](const PredicateMatcher& part) { return part.matches(object); });
    case Test::AttributeContains:
        return attributeContains(object);
    case Test::AttributeEqual:
        return attributeEquals(object);
    case Test::AttributeIn:
        return attributeIsIn(object);
    case Test::KeyPath:
        break;
    }
    return predicate_.matches(object);
}

void PredicateMatcher::prefetchValues(const ManagedObject& object) const {
    for (int index : attributesRead_) __builtin_prefetch(&object.attributeValue(index));
}

void PredicateMatcher::prefetchTexts(const ManagedObject& object) const {
    for (int index : attributesRead_) {
        const QVariant& value = object.attributeValue(index);
        if (value.metaType().id() != QMetaType::QString) continue;
        const QString& text = *static_cast<const QString*>(value.constData());
        // Paths take more than one cache line; the rest of a longer text is rarely read.
        const char* units = reinterpret_cast<const char*>(text.constData());
        __builtin_prefetch(units);
        if (text.size() * 2 > 64) __builtin_prefetch(units + 64);
    }
}

bool PredicateMatcher::attributeEquals(const ManagedObject& object) const {
    return valuesEqual(object.attributeValue(attributeIndex_), predicate_.node_->value);
}

bool PredicateMatcher::attributeIsIn(const ManagedObject& object) const {
    const QVariant& value = object.attributeValue(attributeIndex_);
    const QVariantList& candidates = predicate_.node_->values;
    return std::any_of(candidates.begin(), candidates.end(), [&](const QVariant& candidate) { return valuesEqual(value, candidate); });
}

bool PredicateMatcher::attributeContains(const ManagedObject& object) const {
    const QVariant& value = object.attributeValue(attributeIndex_);
    return value.metaType().id() == QMetaType::QString && needle_->isFoundIn(*static_cast<const QString*>(value.constData()));
}

}  // namespace platform::objectstore
