/*
 * Validates a set of entities declared in code once, at construction, and then answers look-ups by
 * entity name. The constructor first checks every entity, attribute and relationship name. It then
 * pairs each relationship with its inverse on the destination entity and records the destination,
 * the inverse's index and whether that side is the stored one. Any failure throws
 * std::invalid_argument through reject, so a model that exists has passed every check.
 */
#include "ObjectModel.h"

#include <QRegularExpression>
#include <QSet>

#include <stdexcept>
#include <utility>

namespace platform::objectstore {

namespace {

[[noreturn]] void reject(const QString& why) { throw std::invalid_argument(why.toStdString()); }

// Names become XML names in the store file; '_' at the start is kept for the store's own.
bool isPlainIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// Rejects a name that fails the pattern or is already in `seen`, then records it; the caller
// decides how far `seen` reaches.
void checkName(const QString& name, const QString& what, QSet<QString>& seen) {
    if (!isPlainIdentifier(name)) reject(QStringLiteral("%1 \"%2\" is not a plain identifier").arg(what, name));
    if (seen.contains(name)) reject(QStringLiteral("%1 \"%2\" is declared twice").arg(what, name));
    seen.insert(name);
}

}  // namespace

ObjectModel::ObjectModel(std::vector<EntityDescription> entities) : entities_(std::move(entities)) {
    // Names are checked first because resolveRelationships finds destinations and inverses by
    // name, and that is only unambiguous once duplicates have been rejected.
    checkNames();
    resolveRelationships();
}

// Linear search by name that returns the first match; after construction names are unique, so
// there is at most one.
const EntityDescription* ObjectModel::entity(QStringView name) const {
    for (const EntityDescription& entity : entities_)
        if (entity.name() == name) return &entity;
    return nullptr;
}

void ObjectModel::checkNames() const {
    QSet<QString> entityNames;
    for (const EntityDescription& entity : entities_) {
        checkName(entity.name(), QStringLiteral("entity"), entityNames);
        QSet<QString> keys;
        for (const AttributeDescription& attribute : entity.attributes())
            checkName(attribute.name, entity.name() + QStringLiteral(" key"), keys);
        // Relationships go into the same `keys` set as attributes, so an attribute and a
        // relationship with one name count as declared twice.
        for (const RelationshipDescription& relationship : entity.relationships())
            checkName(relationship.name, entity.name() + QStringLiteral(" key"), keys);
    }
}

void ObjectModel::resolveRelationships() {
    for (EntityDescription& entity : entities_) {
        for (std::size_t i = 0; i < entity.relationships_.size(); ++i) {
            const RelationshipDescription& relationship = entity.relationships_[i];
            const QString where = entity.name() + QLatin1Char('.') + relationship.name;
            const EntityDescription* destination = this->entity(relationship.destinationEntity);
            if (!destination) reject(where + QStringLiteral(" leads to an unknown entity"));
            int inverse = destination->relationshipIndex(relationship.inverseName);
            if (inverse < 0) reject(where + QStringLiteral(" has no inverse on its destination"));
            const RelationshipDescription& back = destination->relationships()[static_cast<std::size_t>(inverse)];
            // Both sides must point at each other, so an inverse that names a third relationship,
            // or leads to another entity, is rejected.
            if (back.destinationEntity != entity.name() || back.inverseName != relationship.name)
                reject(where + QStringLiteral(" and its inverse do not name each other"));
            // To-one sides are stored (a to-one value is a single number); between two sides
            // of the same kind the one whose name (then entity name) sorts first.
            bool stored = relationship.toMany == back.toMany
                              ? std::pair(relationship.name, entity.name()) <=
                                    std::pair(back.name, destination->name())
                              : !relationship.toMany;
            // Example: Playlist.tracks and Track.playlists, both to-many, compare ("tracks",
            // "Playlist") with ("playlists", "Track"); "playlists" sorts first, so only
            // Track.playlists is stored. A relationship that is its own inverse compares equal and
            // is stored.
            entity.resolved_[i] = {destination, inverse, stored};
        }
    }
}

}  // namespace platform::objectstore
