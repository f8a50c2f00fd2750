#pragma once

#include <QString>

namespace platform::objectstore {

// Thrown inside the store reader to carry the first problem out; never leaves it.
struct StoreReadFailure {
    QString message;
};

}  // namespace platform::objectstore
