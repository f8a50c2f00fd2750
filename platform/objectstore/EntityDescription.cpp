/*
 * Looks up attributes and relationships by name with a linear scan. Relationship questions are
 * answered from resolved_, which the constructor sizes to one default entry per relationship and
 * ObjectModel fills in.
 */
#include "EntityDescription.h"

namespace platform::objectstore {

EntityDescription::EntityDescription(QString name, std::vector<AttributeDescription> attributes,
                                     std::vector<RelationshipDescription> relationships)
    : name_(std::move(name)),
      attributes_(std::move(attributes)),
      relationships_(std::move(relationships)),
      resolved_(relationships_.size()) {}

int EntityDescription::attributeIndex(QStringView name) const {
    for (std::size_t i = 0; i < attributes_.size(); ++i)
        if (attributes_[i].name == name) return static_cast<int>(i);
    return -1;
}

int EntityDescription::relationshipIndex(QStringView name) const {
    for (std::size_t i = 0; i < relationships_.size(); ++i)
        if (relationships_[i].name == name) return static_cast<int>(i);
    return -1;
}

const EntityDescription& EntityDescription::destination(int relationshipIndex) const {
    // at() throws std::out_of_range for an index outside the relationships, including the -1 from
    // a failed lookup.
    return *resolved_.at(static_cast<std::size_t>(relationshipIndex)).destination;
}

int EntityDescription::inverseIndex(int relationshipIndex) const {
    return resolved_.at(static_cast<std::size_t>(relationshipIndex)).inverseIndex;
}

bool EntityDescription::isStoredSide(int relationshipIndex) const {
    return resolved_.at(static_cast<std::size_t>(relationshipIndex)).storedSide;
}

}  // namespace platform::objectstore
