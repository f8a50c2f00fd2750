/*
 * Builds immutable predicate trees and evaluates them against managed objects by walking key paths
 * through relationships. Each factory makes a fresh shared Node: comparisons split the key path at
 * '.', and ANY copies a comparison's node with the flag set. matches recurses through AND and OR,
 * gathers the values at the end of a comparison's path with collectValues and passes them to
 * comparisonHolds. implies decides from the tree shapes alone whether one predicate covers
 * another. problemFor walks the key paths over entity descriptions, so a predicate can be checked
 * before it is asked of objects.
 */
#include "Predicate.h"

#include "EntityDescription.h"
#include "ManagedObject.h"
#include "ValueComparison.h"

#include <algorithm>
#include <stdexcept>

namespace platform::objectstore {

namespace {

// The values at the end of the key path: one for a path without to-many steps (null where
// a to-one step finds no object), any number otherwise.
void collectValues(const ManagedObject& object, const QStringList& keyPath, qsizetype step, QVariantList& values) {
    const QString& key = keyPath[step];
    const bool last = step + 1 == keyPath.size();
    int relationship = object.entity().relationshipIndex(key);
    // A key that is not a relationship is read as a value and ends the walk even if keys remain;
    // problemFor reports such paths.
    if (relationship < 0) {
        values.append(object.value(key));
        return;
    }
    if (object.entity().relationships()[static_cast<std::size_t>(relationship)].toMany) {
        // Example: "tracks.title" on a playlist with three tracks appends three titles, and
        // nothing for a playlist with no tracks.
        for (const ObjectRef& other : object.relatedObjects(key)) {
            if (last) values.append(QVariant::fromValue(other));
            else collectValues(*other, keyPath, step + 1, values);
        }
        return;
    }
    ObjectRef other = object.relatedObject(key);
    // A missing to-one object yields one null whether or not keys remain, so a path without
    // to-many steps always yields exactly one value.
    if (last) values.append(other ? QVariant::fromValue(other) : QVariant());
    else if (other) collectValues(*other, keyPath, step + 1, values);
    else values.append(QVariant());
}

}  // namespace

Predicate Predicate::comparison(Kind kind, const QString& keyPath, QVariant value, QVariantList values) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    // Each piece becomes one key; nothing is checked here, and problemFor does the checking
    // against an entity.
    node->keyPath = keyPath.split(QLatin1Char('.'));
    node->value = std::move(value);
    node->values = std::move(values);
    const auto isText = [](const QVariant& candidate) { return candidate.metaType().id() == QMetaType::QString; };
    // An empty IN list also gets a set, which is empty and answers false for every value, as the
    // linear scan would.
    if (kind == Kind::In && std::all_of(node->values.begin(), node->values.end(), isText)) {
        node->textValues.emplace();
        node->textValues->reserve(node->values.size());
        for (const QVariant& candidate : node->values) node->textValues->insert(*static_cast<const QString*>(candidate.constData()));
    }
    return Predicate(std::move(node));
}

Predicate Predicate::equal(const QString& keyPath, const QVariant& value) {
    return comparison(Kind::Equal, keyPath, value, {});
}

Predicate Predicate::in(const QString& keyPath, const QVariantList& values) {
    return comparison(Kind::In, keyPath, {}, values);
}

Predicate Predicate::containsCaseInsensitive(const QString& keyPath, const QString& text) {
    return comparison(Kind::Contains, keyPath, text, {});
}

Predicate Predicate::any(const Predicate& comparison) {
    if (comparison.node_->kind == Kind::And || comparison.node_->kind == Kind::Or)
        throw std::invalid_argument("ANY applies to a comparison, not to AND or OR");
    // The copy keeps the kind, path and values, including any prepared textValues; the shared
    // original is not touched.
    auto node = std::make_shared<Node>(*comparison.node_);
    node->any = true;
    return Predicate(std::move(node));
}

Predicate Predicate::andOf(std::vector<Predicate> parts) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::And;
    node->parts = std::move(parts);
    return Predicate(std::move(node));
}

Predicate Predicate::orOf(std::vector<Predicate> parts) {
    auto node = std::make_shared<Node>();
    node->kind = Kind::Or;
    node->parts = std::move(parts);
    return Predicate(std::move(node));
}

bool Predicate::matches(const ManagedObject& object) const {
    const Node& node = *node_;
    if (node.kind == Kind::And)
        return std::all_of(node.parts.begin(), node.parts.end(), [&](const Predicate& part) { return part.matches(object); });
    if (node.kind == Kind::Or)
        return std::any_of(node.parts.begin(), node.parts.end(), [&](const Predicate& part) { return part.matches(object); });
    QVariantList values;
    collectValues(object, node.keyPath, 0, values);
    // ANY over no values, such as an empty to-many relationship, is false.
    if (node.any)
        return std::any_of(values.begin(), values.end(), [&](const QVariant& value) { return comparisonHolds(value); });
    // Without ANY the first value is compared, or a null when the path reached nothing.
    return comparisonHolds(values.isEmpty() ? QVariant() : values.first());
}

bool Predicate::comparisonHolds(const QVariant& value) const {
    const Node& node = *node_;
    switch (node.kind) {
    case Kind::Equal:
        return valuesEqual(value, node.value);
    case Kind::In:
        // A text equals a text with the same units and never a value of another kind.
        if (node.textValues)
            return value.metaType().id() == QMetaType::QString && node.textValues->contains(*static_cast<const QString*>(value.constData()));
        return std::any_of(node.values.begin(), node.values.end(),
                           [&](const QVariant& candidate) { return valuesEqual(value, candidate); });
    case Kind::Contains:
        // A value that is not text, null included, never contains anything.
        return value.metaType().id() == QMetaType::QString &&
               value.toString().contains(node.value.toString(), Qt::CaseInsensitive);
    case Kind::And:
    case Kind::Or:
        break;
    }
    return false;
}

bool Predicate::implies(const Predicate& other) const {
    // Copies share node pointers, so a predicate implies itself or any copy of itself without
    // further checks.
    if (node_ == other.node_) return true;
    const Node& mine = *node_;
    const Node& theirs = *other.node_;
    auto isImpliedByThis = [&](const Predicate& part) { return implies(part); };
    auto impliesOther = [&](const Predicate& part) { return part.implies(other); };
    // The order of these rules matters. Splitting `other`'s AND before this one's lets A∧B imply
    // B∧A, because each of B and A is implied through its matching part. Splitting this OR before
    // `other`'s lets A∨B imply A∨B built from the same parts.
    if (theirs.kind == Kind::And) return std::all_of(theirs.parts.begin(), theirs.parts.end(), isImpliedByThis);
    if (mine.kind == Kind::Or) return std::all_of(mine.parts.begin(), mine.parts.end(), impliesOther);
    if (mine.kind == Kind::And) return std::any_of(mine.parts.begin(), mine.parts.end(), impliesOther);
    if (theirs.kind == Kind::Or) return std::any_of(theirs.parts.begin(), theirs.parts.end(), isImpliedByThis);
    // Only plain comparisons remain at this point.
    return comparisonImplies(theirs);
}

// A value that holds a text holds each piece of it, ignoring case, as long as the piece
// splits no character into surrogate halves: case folding compares whole characters, so a
// lone half would not be found where the same character appears in another case.
bool Predicate::comparisonImplies(const Node& other) const {
    const Node& mine = *node_;
    if (mine.kind != Kind::Contains || other.kind != Kind::Contains) return false;
    if (mine.any != other.any || mine.keyPath != other.keyPath) return false;
    const QString piece = other.value.toString();
    if (piece.isEmpty()) return false;
    if (std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isSurrogate(); })) return false;
    // The containment of the piece is tested case-sensitively, so "beatles" implies "beat" but not
    // "Beat"; false here only means it cannot be told.
    return mine.value.toString().contains(piece);
}

QString Predicate::problemFor(const EntityDescription& entity) const {
    // A comparison checks its own key path. AND and OR return the first problem found in part
    // order, and return empty when there are no parts.
    if (node_->kind != Kind::And && node_->kind != Kind::Or) return keyPathProblem(entity);
    for (const Predicate& part : node_->parts) {
        QString problem = part.problemFor(entity);
        if (!problem.isEmpty()) return problem;
    }
    return {};
}

QString Predicate::keyPathProblem(const EntityDescription& entity) const {
    const EntityDescription* current = &entity;
    const QStringList& keyPath = node_->keyPath;
    for (qsizetype step = 0; step < keyPath.size(); ++step) {
        const QString& key = keyPath[step];
        int relationship = current->relationshipIndex(key);
        if (relationship < 0) {
            if (current->attributeIndex(key) < 0)
                return QStringLiteral("%1 has no key \"%2\"").arg(current->name(), key);
            // An attribute must be the last key of its path.
            if (step + 1 < keyPath.size())
                return QStringLiteral("\"%1\" of %2 is an attribute, not a relationship").arg(key, current->name());
            continue;
        }
        // One ANY flag on the comparison covers every to-many step of its path.
        if (current->relationships()[static_cast<std::size_t>(relationship)].toMany && !node_->any)
            return QStringLiteral("the to-many key \"%1\" of %2 needs ANY").arg(key, current->name());
        // To-one and to-many steps both move on to the destination entity, so a relationship as
        // the last key passes.
        current = &current->destination(relationship);
    }
    return {};
}

}  // namespace platform::objectstore
