/*
 * Names one attribute of an entity and its value type, String unless set.
 */
#pragma once

#include "AttributeType.h"

#include <QString>

namespace platform::objectstore {

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
};

}  // namespace platform::objectstore
