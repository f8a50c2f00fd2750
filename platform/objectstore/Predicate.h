#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace platform::objectstore {

class EntityDescription;
class ManagedObject;

// A condition on objects, built from the forms the programs query:
//   keyPath == value, keyPath IN values, keyPath CONTAINS[c] text, ANY <one of those>,
//   AND and OR of predicates.
// A key path is keys joined by '.', through relationships to an attribute or relationship;
// a relationship at the end stands for its object(s) (compare with ObjectRef values, or a
// null value for "no object"). Steps through to-many relationships need ANY, which holds
// when the comparison holds for at least one value reached.
// Immutable; copies share their parts.
class Predicate {
public:
    static Predicate equal(const QString& keyPath, const QVariant& value);
    static Predicate in(const QString& keyPath, const QVariantList& values);
    static Predicate containsCaseInsensitive(const QString& keyPath, const QString& text);
    // Throws std::invalid_argument unless given one of the three comparisons.
    static Predicate any(const Predicate& comparison);
    static Predicate andOf(std::vector<Predicate> parts);  // true for no parts
    static Predicate orOf(std::vector<Predicate> parts);   // false for no parts

    bool matches(const ManagedObject& object) const;

    // True when every object this predicate holds for is sure to be one `other` holds for,
    // as their shapes tell: `other` is this very predicate or shares its parts, or its
    // CONTAINS[c] texts are found within this one's on the same key paths (a search typed
    // further). False when that cannot be told from the shapes.
    bool implies(const Predicate& other) const;

    // Why the predicate cannot be asked of objects of `entity` (an unknown key, a key path
    // that continues past an attribute, a to-many step without ANY); empty when it can.
    QString problemFor(const EntityDescription& entity) const;

private:
    friend class PredicateMatcher;

    enum class Kind { Equal, In, Contains, And, Or };
    struct Node {
        Kind kind = Kind::Equal;
        bool any = false;
        QStringList keyPath;
        QVariant value;
        QVariantList values;
        // IN over texts alone (a playlist folder's identifiers, hundreds of them) is answered
        // by one look-up instead of a comparison with each.
        std::optional<QSet<QString>> textValues;
        std::vector<Predicate> parts;
    };

    explicit Predicate(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    static Predicate comparison(Kind kind, const QString& keyPath, QVariant value, QVariantList values);
    bool comparisonHolds(const QVariant& value) const;
    bool comparisonImplies(const Node& other) const;
    QString keyPathProblem(const EntityDescription& entity) const;

    std::shared_ptr<const Node> node_;
};

}  // namespace platform::objectstore
