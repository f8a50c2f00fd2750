/*
 * Converts between QVariants supplied by callers, the in-memory form each AttributeType keeps, and
 * the store's text form. toAttributeValue checks the input's metatype and, for integers, its range
 * through integralOf, which accepts any signed, unsigned or whole double value that fits in
 * qint64. attributeText and attributeFromText map stored values to text and back.
 */
#include "AttributeValue.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace platform::objectstore {

namespace {

// Widens any integral metatype to qint64. For example, a ULongLong of 2^63 or the double 1.5 gives
// nothing, and the double -3.0 gives -3.
std::optional<qint64> integralOf(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(unsignedValue);
    }
    case QMetaType::Double: {
        double real = value.toDouble();
        // 2^63 is exactly representable; anything at or past it does not fit.
        if (!std::isfinite(real) || real != std::trunc(real) || real >= 9223372036854775808.0 ||
            real < -9223372036854775808.0)
            return std::nullopt;
        // The checks above keep the value whole and within [-2^63, 2^63), so the cast is exact.
        return static_cast<qint64>(real);
    }
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> toInteger32(const QVariant& value) {
    std::optional<qint64> integer = integralOf(value);
    // A range check on the widened value: 3000000000 passes integralOf but fails here.
    if (!integer || *integer < std::numeric_limits<int>::min() || *integer > std::numeric_limits<int>::max())
        return std::nullopt;
    return QVariant(static_cast<int>(*integer));
}

std::optional<QVariant> toDate(const QVariant& value) {
    // Only a real QDateTime is taken, never a string or a number; an invalid one is refused.
    if (value.metaType().id() != QMetaType::QDateTime || !value.toDateTime().isValid()) return std::nullopt;
    return QVariant(value.toDateTime().toUTC());
}

}  // namespace

std::optional<QVariant> toAttributeValue(const QVariant& value, AttributeType type) {
    // An invalid (null) QVariant is accepted for every type and stays null.
    if (!value.isValid()) return QVariant();
    switch (type) {
    case AttributeType::String:
        if (value.metaType().id() != QMetaType::QString) return std::nullopt;
        return value;
    case AttributeType::Integer32:
        return toInteger32(value);
    case AttributeType::Integer64:
        if (auto integer = integralOf(value)) return QVariant(*integer);
        return std::nullopt;
    case AttributeType::Boolean:
        if (value.metaType().id() != QMetaType::Bool) return std::nullopt;
        return value;
    case AttributeType::Date:
        return toDate(value);
    }
    // Reached only for an enum value outside the listed ones.
    return std::nullopt;
}

QString attributeText(const QVariant& value, AttributeType type) {
    switch (type) {
    case AttributeType::String:
        return value.toString();
    case AttributeType::Integer32:
    case AttributeType::Integer64:
        // Both integer types print through toLongLong, so 42 becomes "42".
        return QString::number(value.toLongLong());
    case AttributeType::Boolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case AttributeType::Date:
        // Dates are written as milliseconds: one second after the epoch becomes "1000", and
        // attributeFromText reads that back as UTC.
        return QString::number(value.toDateTime().toMSecsSinceEpoch());
    }
    return {};
}

std::optional<QVariant> attributeFromText(QStringView text, AttributeType type) {
    bool ok = false;
    switch (type) {
    case AttributeType::String:
        return QVariant(text.toString());
    case AttributeType::Integer32: {
        int integer = text.toInt(&ok);
        // toInt fails on non-digits and on values past the int range, and then nothing is
        // returned.
        return ok ? std::optional<QVariant>(integer) : std::nullopt;
    }
    case AttributeType::Integer64: {
        qint64 integer = text.toLongLong(&ok);
        return ok ? std::optional<QVariant>(integer) : std::nullopt;
    }
    case AttributeType::Boolean:
        // Only the exact texts "1" and "0" are accepted, matching what attributeText writes.
        if (text == u"1") return QVariant(true);
        if (text == u"0") return QVariant(false);
        return std::nullopt;
    case AttributeType::Date: {
        qint64 milliseconds = text.toLongLong(&ok);
        if (!ok) return std::nullopt;
        return QVariant(QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC));
    }
    }
    return std::nullopt;
}

}  // namespace platform::objectstore
