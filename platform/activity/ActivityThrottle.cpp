/*
 * Admits a report when none came before or a whole interval has passed.
 */
#include "ActivityThrottle.h"

namespace platform {

bool ActivityThrottle::admit(Clock::time_point now) {
    if (last_ && now - *last_ < interval_) return false;
    last_ = now;
    return true;
}

}  // namespace platform
