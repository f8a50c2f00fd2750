#pragma once

#include "AttributeDescription.h"
#include "RelationshipDescription.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace platform::objectstore {

// An entity: its name, attributes and relationships, in declaration order. The order gives
// each attribute and relationship its index, which objects use to keep their values.
class EntityDescription {
public:
    EntityDescription(QString name, std::vector<AttributeDescription> attributes,
                      std::vector<RelationshipDescription> relationships = {});

    const QString& name() const { return name_; }
    const std::vector<AttributeDescription>& attributes() const { return attributes_; }
    const std::vector<RelationshipDescription>& relationships() const { return relationships_; }

    // -1 when the entity has no attribute or relationship of that name.
    int attributeIndex(QStringView name) const;
    int relationshipIndex(QStringView name) const;

    // Known once the entity belongs to an ObjectModel.
    const EntityDescription& destination(int relationshipIndex) const;
    int inverseIndex(int relationshipIndex) const;
    // Each relation is written to the store from one side only; the other side is derived.
    bool isStoredSide(int relationshipIndex) const;

private:
    friend class ObjectModel;

    struct ResolvedRelationship {
        const EntityDescription* destination = nullptr;
        int inverseIndex = -1;
        bool storedSide = false;
    };

    QString name_;
    std::vector<AttributeDescription> attributes_;
    std::vector<RelationshipDescription> relationships_;
    std::vector<ResolvedRelationship> resolved_;
};

}  // namespace platform::objectstore
