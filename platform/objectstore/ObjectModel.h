#pragma once

#include "EntityDescription.h"

#include <QStringView>

#include <vector>

namespace platform::objectstore {

// The entities a store holds, declared in code. The constructor checks the declaration and
// throws std::invalid_argument when names repeat, are not plain identifiers (letters, digits
// and '_', starting with a letter) or when a relationship's destination or inverse does not
// match.
class ObjectModel {
public:
    explicit ObjectModel(std::vector<EntityDescription> entities);
    ObjectModel(const ObjectModel&) = delete;
    ObjectModel& operator=(const ObjectModel&) = delete;

    const std::vector<EntityDescription>& entities() const { return entities_; }
    const EntityDescription* entity(QStringView name) const;  // null when unknown

private:
    void checkNames() const;
    void resolveRelationships();

    std::vector<EntityDescription> entities_;
};

}  // namespace platform::objectstore
