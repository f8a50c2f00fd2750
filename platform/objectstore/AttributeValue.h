#pragma once

#include "AttributeType.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>

namespace platform::objectstore {

// The value an attribute of `type` keeps for `value`: strings as QString, integers as int or
// qint64 when they fit (whole doubles too), booleans as bool, valid date-times as UTC
// QDateTime. Null stays null. Nothing when the value does not fit the type.
std::optional<QVariant> toAttributeValue(const QVariant& value, AttributeType type);

// The store's text for a non-null attribute value (strings unchanged, integers in decimal,
// booleans "1"/"0", dates as milliseconds since 1970 UTC), and back. Nothing when the text
// is not of the type.
QString attributeText(const QVariant& value, AttributeType type);
std::optional<QVariant> attributeFromText(QStringView text, AttributeType type);

}  // namespace platform::objectstore
