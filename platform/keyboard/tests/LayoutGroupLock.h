#pragma once

namespace platform {

// Locks the layout group of $DISPLAY's keyboard, as a group-switching key would, from a client of
// its own; returns once the server has done it.
void lockLayoutGroup(unsigned group);

}  // namespace platform
