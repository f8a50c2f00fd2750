#pragma once

#include "CaseInsensitiveNeedle.h"
#include "Predicate.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace platform::objectstore {

class EntityDescription;
class FoldedTextIndex;
class ManagedObject;

// A predicate made ready to be asked of many objects of one entity, as a fetch does: keys
// that name an attribute are looked up once, CONTAINS[c] texts are prepared once and values
// are read in place instead of copied. Answers exactly as Predicate::matches. The predicate
// must fit the entity (Predicate::problemFor empty) and every object asked must be of it.
class PredicateMatcher {
public:
    PredicateMatcher(const Predicate& predicate, const EntityDescription& entity);

    bool matches(const ManagedObject& object) const;
    // Answers as matches(index.object(row)), reading the texts of CONTAINS[c] from the
    // index's columns where it has them.
    bool matchesRow(const FoldedTextIndex& index, std::size_t row) const;
    // The attributes whose FoldedTextColumn matchesRow would read: those of CONTAINS[c]
    // with a plain ASCII text.
    std::vector<int> foldableAttributes() const;
    // True when every answer comes from the object's own attribute values, read in place and
    // never changed: then several threads may ask at once about objects nobody changes.
    bool readsAttributesOnly() const;

private:
    enum class Test { AllOf, AnyOf, AttributeContains, AttributeEqual, AttributeIn, KeyPath };

    bool attributeEquals(const ManagedObject& object) const;
    bool attributeIsIn(const ManagedObject& object) const;
    bool attributeContains(const ManagedObject& object) const;
    bool rowAttributeContains(const FoldedTextIndex& index, std::size_t row) const;

    Predicate predicate_;
    Test test_ = Test::KeyPath;
    int attributeIndex_ = -1;
    std::optional<CaseInsensitiveNeedle> needle_;
    std::vector<PredicateMatcher> parts_;
};

}  // namespace platform::objectstore
