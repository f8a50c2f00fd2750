#include "BoolSingleSelectionTransformer.h"

#include <QSequentialIterable>

namespace cinebrook {

namespace {

bool holdsExactlyOne(const QVariant& value) {
    // Qt also iterates text character by character; a text is one value, not a selection.
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) return false;
    if (!value.canConvert<QSequentialIterable>()) return false;
    const QSequentialIterable elements = value.value<QSequentialIterable>();
    return elements.size() == 1;
}

}  // namespace

QMetaType BoolSingleSelectionTransformer::transformedValueClass() const { return QMetaType::fromType<QString>(); }

bool BoolSingleSelectionTransformer::allowsReverseTransformation() const { return false; }

QVariant BoolSingleSelectionTransformer::transformedValue(const QVariant& value) const {
    if (!value.isValid()) return {};
    return QVariant(holdsExactlyOne(value));
}

}  // namespace cinebrook
