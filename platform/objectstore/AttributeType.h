#pragma once

namespace platform::objectstore {

// The kinds of value an attribute holds. In memory: QString, int, qint64, bool and QDateTime
// (UTC, millisecond precision) inside a QVariant; an unset attribute is a null QVariant.
enum class AttributeType { String, Integer32, Integer64, Boolean, Date };

}  // namespace platform::objectstore
