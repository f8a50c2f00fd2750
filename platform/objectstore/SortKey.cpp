#include "SortKey.h"

#include "ValueComparison.h"

#include <QDateTime>

namespace platform::objectstore {

namespace {

template <typename T>
int threeWay(T left, T right) {
    return left < right ? -1 : (right < left ? 1 : 0);
}

// Ordered as the texts when the prefixes differ: a unit decides there, or a text that ends
// (zeros) before a non-zero unit of the other, which it is then the beginning of.
qint64 prefixOf(QStringView text) {
    quint64 prefix = 0;
    for (qsizetype position = 0; position < 4; ++position)
        prefix = (prefix << 16) | (position < text.size() ? text[position].unicode() : 0U);
    // Shifted down by one bit so that the value fits a signed number and keeps its order.
    return static_cast<qint64>(prefix >> 1);
}

}  // namespace

SortKey::SortKey(const QVariant& value) : value_(&value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
        form_ = Form::Text;
        text_ = *static_cast<const QString*>(value.constData());
        number_ = prefixOf(text_);
        break;
    // The kinds of whole numbers attributes hold; compareValues compares them as 64-bit.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
        form_ = Form::Whole;
        number_ = value.toLongLong();
        break;
    case QMetaType::QDateTime: {
        const QDateTime& time = *static_cast<const QDateTime*>(value.constData());
        if (time.isValid()) {
            form_ = Form::Time;
            number_ = time.toMSecsSinceEpoch();
        }
        break;
    }
    default:
        break;
    }
}

int SortKey::compareValuesOf(const SortKey& other) const { return compareValues(*value_, *other.value_); }

int SortKey::compareTexts(const SortKey& other) const { return threeWay(text_.compare(other.text_), 0); }

}  // namespace platform::objectstore
