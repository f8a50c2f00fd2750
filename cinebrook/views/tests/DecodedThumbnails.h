#pragma once

#include "EventLoopWait.h"
#include "ThumbnailDecodeCache.h"

namespace cinebrook::testing {

// Waits until the shared cache's workers have decoded every thumbnail asked for so far and
// their pictures have arrived; false when a generous deadline passed first.
inline bool thumbnailsDecoded() {
    return spinUntil([] { return ThumbnailDecodeCache::shared().isIdle(); });
}

// Has the thumbnail file decoded before a cell first draws it, as drawing it on the spot did.
inline bool thumbnailDecoded(const QString& path) {
    return spinUntil([&path] { return ThumbnailDecodeCache::shared().icon(path).has_value(); });
}

}  // namespace cinebrook::testing
