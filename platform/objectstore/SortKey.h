#pragma once

#include <QStringView>
#include <QVariant>

#include <cstdint>

namespace platform::objectstore {

// One object's value for one sort descriptor, read once before sorting so that the many
// comparisons of a sort mostly compare plain numbers instead of variants. Orders exactly as
// compareValues. Refers to the value, which must outlive the key.
class SortKey {
public:
    explicit SortKey(const QVariant& value);

    // <0, 0, >0. Inline: a sort calls it most of all.
    int compare(const SortKey& other) const {
        if (form_ != other.form_ || form_ == Form::Other) return compareValuesOf(other);
        if (number_ != other.number_) return number_ < other.number_ ? -1 : 1;
        return form_ == Form::Text ? compareTexts(other) : 0;
    }

private:
    enum class Form : std::uint8_t { Text, Whole, Time, Other };

    int compareValuesOf(const SortKey& other) const;
    int compareTexts(const SortKey& other) const;

    const QVariant* value_;
    QStringView text_;
    // Text: the first four UTF-16 units, the first highest, zeros past the end; decides
    // most comparisons of texts without reading them. Whole: the number. Time: ms since
    // the epoch.
    qint64 number_ = 0;
    Form form_ = Form::Other;
};

}  // namespace platform::objectstore
