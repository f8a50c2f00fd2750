#pragma once

namespace cinebrook {

// A view that writes its state (expanded folders, selected row) when the program quits:
// the playlist tree.
class LastStateKeeper {
public:
    virtual ~LastStateKeeper() = default;
    virtual void storeLastState() = 0;
};

}  // namespace cinebrook
