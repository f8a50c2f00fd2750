/*
 * Maps a transformer's name to one of two function-local static instances, which are built on the
 * first lookup and kept for the run; any other name yields null.
 */
#include "ValueTransformer.h"

#include "BoolSingleSelectionTransformer.h"
#include "TextColorTransformer.h"

namespace cinebrook {

const ValueTransformer* ValueTransformer::named(const QString& name) {
    static const TextColorTransformer textColor;
    static const BoolSingleSelectionTransformer singleSelection;
    if (name == QLatin1String("TextColorTransformer")) return &textColor;
    if (name == QLatin1String("BoolSingleSelectionTransformer")) return &singleSelection;
    return nullptr;
}

}  // namespace cinebrook
