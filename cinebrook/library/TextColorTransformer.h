#pragma once

#include "ValueTransformer.h"

namespace cinebrook {

// Gives no value for any input, so a binding through it always falls back to its default.
class TextColorTransformer : public ValueTransformer {
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override;
    QVariant transformedValue(const QVariant& value) const override;
};

}  // namespace cinebrook
