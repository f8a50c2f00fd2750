/*
 * Declares a string result, allows no reverse transformation and returns an empty QVariant for
 * every input.
 */
#include "TextColorTransformer.h"

namespace cinebrook {

QMetaType TextColorTransformer::transformedValueClass() const { return QMetaType::fromType<QString>(); }

bool TextColorTransformer::allowsReverseTransformation() const { return false; }

QVariant TextColorTransformer::transformedValue(const QVariant&) const { return {}; }

}  // namespace cinebrook
