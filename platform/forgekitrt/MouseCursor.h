#pragma once

namespace forgekit {

// The mouse pointer shown over a control.
enum class MouseCursor {
    StandardPointer,  // the arrow
    FingerPointer,    // the pointing hand of links
};

}  // namespace forgekit
