#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace cinebrook {

// A one-way conversion that the interface applies to a bound value, found by its name.
class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;

    virtual QMetaType transformedValueClass() const = 0;
    virtual bool allowsReverseTransformation() const = 0;
    virtual QVariant transformedValue(const QVariant& value) const = 0;

    // The one instance registered under `name` ("TextColorTransformer",
    // "BoolSingleSelectionTransformer"); null for any other name. They live for the run.
    static const ValueTransformer* named(const QString& name);
};

}  // namespace cinebrook
