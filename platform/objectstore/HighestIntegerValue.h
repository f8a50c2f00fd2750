#pragma once

#include "ManagedObject.h"

#include <QStringView>

#include <vector>

namespace platform::objectstore {

// The highest value of an attribute over the objects, read as an integer: integer attributes
// as they are, strings only when they are decimal digits alone ("00000042" is 42; "", "-3",
// "12a" and digit runs too long for 64 bits count as 0). 0 for no objects.
qint64 highestIntegerValue(const std::vector<ObjectRef>& objects, QStringView key);

}  // namespace platform::objectstore
