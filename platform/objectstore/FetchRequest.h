#pragma once

#include "Predicate.h"
#include "SortDescriptor.h"

#include <QString>

#include <optional>
#include <vector>

namespace platform::objectstore {

struct FetchRequest {
    QString entityName;
    std::optional<Predicate> predicate{};        // none: every object of the entity
    std::vector<SortDescriptor> sortDescriptors{};  // none: insertion order
};

}  // namespace platform::objectstore
