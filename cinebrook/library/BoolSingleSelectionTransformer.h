#pragma once

#include "ValueTransformer.h"

namespace cinebrook {

// Whether a selection holds exactly one element: true for one, false for none or several
// (and for a value that is no list), no value for no input. Declared as giving text, as the
// interface expects, though the value is a boolean.
class BoolSingleSelectionTransformer : public ValueTransformer {
public:
    QMetaType transformedValueClass() const override;
    bool allowsReverseTransformation() const override;
    QVariant transformedValue(const QVariant& value) const override;
};

}  // namespace cinebrook
