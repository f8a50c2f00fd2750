#pragma once

#include <QVariant>

namespace platform::objectstore {

// How predicates and sorting see values: objects (ObjectRef) are equal when they are the same
// object; numbers (booleans included) compare by value whatever their width; strings by their
// UTF-16 code units; date-times by time. Null equals only null and sorts first; values of
// unrelated kinds are unequal and sort by kind.
bool valuesEqual(const QVariant& left, const QVariant& right);
int compareValues(const QVariant& left, const QVariant& right);  // <0, 0, >0

}  // namespace platform::objectstore
