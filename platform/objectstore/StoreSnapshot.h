#pragma once

#include "EntityDescription.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace platform::objectstore {

// One object as the store file keeps it.
struct StoredObject {
    const EntityDescription* entity = nullptr;
    quint64 number = 0;
    std::vector<QVariant> attributes;             // by attribute index; null when unset
    // By relationship index: object numbers. Left empty for an object without any (most
    // objects of a large store), which is read as every relation being empty.
    std::vector<std::vector<quint64>> relations;
};

// A whole store. Read from a file, relations are filled on their stored side only
// (EntityDescription::isStoredSide); the other side is derived from it.
struct StoreSnapshot {
    QString storeIdentifier;
    quint64 nextNumber = 1;  // above every number ever given in this store
    std::vector<StoredObject> objects;
};

}  // namespace platform::objectstore
