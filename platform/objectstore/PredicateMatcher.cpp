/*
 * Compiles a predicate once per entity into a tree of matchers that mirrors its AND and OR nodes.
 * A comparison whose path is a single attribute key gets a dedicated test that reads the attribute
 * by index, and CONTAINS[c] also builds a CaseInsensitiveNeedle. Every other comparison keeps the
 * KeyPath test, which hands the object to Predicate::matches. matchesRow also lets CONTAINS[c]
 * tests read pre-folded ASCII bytes from a FoldedTextIndex, and foldableAttributes tells the
 * caller which columns that index needs.
 */
#include "PredicateMatcher.h"

#include "EntityDescription.h"
#include "FoldedTextIndex.h"
#include "ManagedObject.h"
#include "ValueComparison.h"

#include <algorithm>

namespace platform::objectstore {

namespace {

// The attribute a one-key path names; -1 for a relationship or a longer path, which are
// walked as Predicate::matches walks them.
int attributeIndexOf(const QStringList& keyPath, const EntityDescription& entity) {
    // A key that names a relationship is left to the general walk even on its own, because its
    // value is an object rather than an attribute.
    if (keyPath.size() != 1 || entity.relationshipIndex(keyPath.first()) >= 0) return -1;
    return entity.attributeIndex(keyPath.first());
}

}  // namespace

PredicateMatcher::PredicateMatcher(const Predicate& predicate, const EntityDescription& entity) : predicate_(predicate) {
    const Predicate::Node& node = *predicate_.node_;
    // AND and OR build one child matcher per part, recursively and in the parts' order.
    if (node.kind == Predicate::Kind::And || node.kind == Predicate::Kind::Or) {
        test_ = node.kind == Predicate::Kind::And ? Test::AllOf : Test::AnyOf;
        for (const Predicate& part : node.parts) parts_.emplace_back(part, entity);
        return;
    }
    // A one-key path reaches one value, so ANY over it is the comparison itself.
    attributeIndex_ = attributeIndexOf(node.keyPath, entity);
    // Unless the path is a single attribute, test_ keeps its default, KeyPath.
    if (attributeIndex_ < 0) return;
    switch (node.kind) {
    case Predicate::Kind::Equal:
        test_ = Test::AttributeEqual;
        break;
    case Predicate::Kind::In:
        test_ = Test::AttributeIn;
        break;
    case Predicate::Kind::Contains:
        test_ = Test::AttributeContains;
        // The needle is prepared here once, so every object asked reuses it.
        needle_.emplace(node.value.toString());
        break;
    case Predicate::Kind::And:
    case Predicate::Kind::Or:
        break;
    }
}

bool PredicateMatcher::readsAttributesOnly() const {
    // KeyPath anywhere in the tree makes this false, since the general walk follows relationships.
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
    // KeyPath tests take the general walk through the predicate.
    return predicate_.matches(object);
}

bool PredicateMatcher::matchesRow(const FoldedTextIndex& index, std::size_t row) const {
    switch (test_) {
    case Test::AllOf:
        return std::all_of(parts_.begin(), parts_.end(), [&](const PredicateMatcher& part) { return part.matchesRow(index, row); });
    case Test::AnyOf:
        return std::any_of(parts_.begin(), parts_.end(), [&](const PredicateMatcher& part) { return part.matchesRow(index, row); });
    case Test::AttributeContains:
        return rowAttributeContains(index, row);
    case Test::AttributeEqual:
    case Test::AttributeIn:
    case Test::KeyPath:
        break;
    }
    // Only CONTAINS[c] gains from the index; every other test reads the row's object.
    return matches(index.object(row));
}

std::vector<int> PredicateMatcher::foldableAttributes() const {
    if (test_ == Test::AttributeContains) {
        // A needle with no folded ASCII bytes is answered from the object, so it needs no column.
        if (needle_->foldedAsciiBytes().empty()) return {};
        return {attributeIndex_};
    }
    std::vector<int> attributes;
    // Attributes are gathered once each, in the order they are first met.
    for (const PredicateMatcher& part : parts_)
        for (int index : part.foldableAttributes())
            if (std::find(attributes.begin(), attributes.end(), index) == attributes.end()) attributes.push_back(index);
    return attributes;
}

bool PredicateMatcher::attributeEquals(const ManagedObject& object) const {
    return valuesEqual(object.attributeValue(attributeIndex_), predicate_.node_->value);
}

bool PredicateMatcher::attributeIsIn(const ManagedObject& object) const {
    // Going through comparisonHolds reuses the IN node's prepared text set.
    return predicate_.comparisonHolds(object.attributeValue(attributeIndex_));
}

bool PredicateMatcher::attributeContains(const ManagedObject& object) const {
    const QVariant& value = object.attributeValue(attributeIndex_);
    // Reads the text in place instead of copying it; a value that is not text never contains, as
    // in Predicate.
    return value.metaType().id() == QMetaType::QString && needle_->isFoundIn(*static_cast<const QString*>(value.constData()));
}

// An ASCII text in an ASCII value is found by its lower-cased bytes alone; any other pair
// is left to the needle, which knows Unicode's folding.
bool PredicateMatcher::rowAttributeContains(const FoldedTextIndex& index, std::size_t row) const {
    // Without ASCII needle bytes, or without an index column for the attribute, the object is
    // asked instead.
    const FoldedTextColumn* column = needle_->foldedAsciiBytes().empty() ? nullptr : index.column(attributeIndex_);
    if (!column) return attributeContains(index.object(row));
    switch (column->rowText(row)) {
    // None answers false without reading the object, and Other falls through to the needle, which
    // knows Unicode's folding.
    case FoldedTextColumn::RowText::None:
        return false;
    case FoldedTextColumn::RowText::Ascii:
        return column->asciiRowContains(row, needle_->foldedAsciiBytes());
    case FoldedTextColumn::RowText::Other:
        break;
    }
    return attributeContains(index.object(row));
}

}  // namespace platform::objectstore
