/*
 * Orders QVariants for predicates and sorting. kindOf places each value in a Kind. Values of
 * different kinds compare by the order of their kinds, while values of one kind go to that kind's
 * comparer. valuesEqual is compareValues returning zero, so equality and ordering always agree.
 */
#include "ValueComparison.h"

#include "ManagedObject.h"

#include <QDateTime>

namespace platform::objectstore {

namespace {

// The order of these members is the order between kinds: Null sorts first, then numbers, strings,
// dates, objects and everything else.
enum class Kind { Null, Number, String, Date, Object, Other };

Kind kindOf(const QVariant& value) {
    if (!value.isValid()) return Kind::Null;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Number;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QDateTime:
        return Kind::Date;
    default:
        // ObjectRef is a registered type whose id is not a constant, so it is tested here rather
        // than as a case label.
        return value.metaType() == QMetaType::fromType<ObjectRef>() ? Kind::Object : Kind::Other;
    }
}

// The string a variant of kind String holds, read in place: sorting compares many pairs.
QStringView heldString(const QVariant& value) { return *static_cast<const QString*>(value.constData()); }

// Called only for Number kinds, so bool and every integer type count as whole.
bool isWhole(const QVariant& value) {
    int id = value.metaType().id();
    return id != QMetaType::Double && id != QMetaType::Float;
}

template <typename T>
int threeWay(const T& left, const T& right) {
    return left < right ? -1 : (right < left ? 1 : 0);
}

int compareNumbers(const QVariant& left, const QVariant& right) {
    if (isWhole(left) && isWhole(right)) {
        bool leftUnsigned = left.metaType().id() == QMetaType::ULongLong;
        bool rightUnsigned = right.metaType().id() == QMetaType::ULongLong;
        // A ULongLong can exceed qint64. A negative signed value is settled first: -1 against
        // 18446744073709551615ULL returns -1, whereas converting -1 to unsigned would make it the
        // largest.
        if (leftUnsigned || rightUnsigned) {
            if (!leftUnsigned && left.toLongLong() < 0) return -1;
            if (!rightUnsigned && right.toLongLong() < 0) return 1;
            return threeWay(left.toULongLong(), right.toULongLong());
        }
        return threeWay(left.toLongLong(), right.toLongLong());
    }
    // If either side is floating point, both are compared as doubles.
    return threeWay(left.toDouble(), right.toDouble());
}

int compareObjects(const QVariant& left, const QVariant& right) {
    ObjectRef leftObject = left.value<ObjectRef>();
    ObjectRef rightObject = right.value<ObjectRef>();
    // The same object, or two null references, compare equal; a null reference sorts before any
    // object.
    if (leftObject == rightObject) return 0;
    if (!leftObject || !rightObject) return leftObject ? 1 : -1;
    int byNumber = threeWay(leftObject->objectNumber(), rightObject->objectNumber());
    // Distinct objects that share a number are ordered by address, so two different objects never
    // compare equal.
    return byNumber != 0 ? byNumber : threeWay(leftObject.get(), rightObject.get());
}

}  // namespace

int compareValues(const QVariant& left, const QVariant& right) {
    Kind leftKind = kindOf(left);
    Kind rightKind = kindOf(right);
    if (leftKind != rightKind) return threeWay(leftKind, rightKind);
    switch (leftKind) {
    case Kind::Null:
        return 0;
    case Kind::Number:
        return compareNumbers(left, right);
    case Kind::String: {
        // Compares UTF-16 code units case-sensitively, and the result is reduced to -1, 0 or 1.
        int byUnits = heldString(left).compare(heldString(right));
        return byUnits < 0 ? -1 : (byUnits > 0 ? 1 : 0);
    }
    case Kind::Date:
        return threeWay(left.toDateTime(), right.toDateTime());
    case Kind::Object:
        return compareObjects(left, right);
    case Kind::Other:
        // Other values order first by meta type id; values of one type compare by QVariant
        // equality and then by their string form.
        if (left.metaType() != right.metaType()) return threeWay(left.metaType().id(), right.metaType().id());
        if (left == right) return 0;
        return left.toString() < right.toString() ? -1 : 1;
    }
    return 0;
}

bool valuesEqual(const QVariant& left, const QVariant& right) { return compareValues(left, right) == 0; }

}  // namespace platform::objectstore
