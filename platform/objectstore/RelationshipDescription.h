#pragma once

#include <QString>

namespace platform::objectstore {

// One side of a relation; every relationship has an inverse on the destination entity, and
// both sides always change together.
struct RelationshipDescription {
    QString name;
    QString destinationEntity;
    QString inverseName;
    bool toMany = false;
};

}  // namespace platform::objectstore
