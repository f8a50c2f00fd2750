#pragma once

namespace platform::objectstore {

// The CPUs this thread may run on (its affinity, as taskset or a cgroup leave it), at least
// one: more threads than that only take turns.
int usableCoreCount();

}  // namespace platform::objectstore
