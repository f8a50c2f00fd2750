#include "StableTextSort.h"

#include <algorithm>

namespace cinebrook {

namespace {

// Units per round: two 64-bit numbers.
constexpr qsizetype unitsPerRound = 8;
// Runs this short are sorted by comparing their texts: a round costs more than it saves.
constexpr std::ptrdiff_t shortRun = 24;

// Four units from `from` as one number, the first highest, zeros past the end: numbers order
// as the units do.
quint64 unitsAsNumber(const QString& text, qsizetype from) {
    quint64 number = 0;
    for (qsizetype position = from; position < from + 4; ++position)
        number = (number << 16) | (position < text.size() ? text[position].unicode() : 0U);
    return number;
}

}  // namespace

void StableTextSort::sort(std::vector<std::uint32_t>& order, const std::vector<const QString*>& texts, bool ascending) {
    // Unset values sort before every text, and stay in the order they come.
    auto textsBegin = std::stable_partition(order.begin(), order.end(), [&](std::uint32_t record) { return texts[record] == nullptr; });
    if (!ascending) textsBegin = std::rotate(order.begin(), textsBegin, order.end());
    std::uint32_t* first = order.data();
    std::uint32_t* textsFirst = first + (textsBegin - order.begin());
    StableTextSort sorter(texts, ascending);
    if (ascending) sorter.sortRun(textsFirst, first + order.size(), 0);
    else sorter.sortRun(first, textsFirst, 0);
}

StableTextSort::Entry StableTextSort::entryAt(std::uint32_t record, qsizetype offset) const {
    const QString& text = *texts_[record];
    return {unitsAsNumber(text, offset), unitsAsNumber(text, offset + 4), record};
}

bool StableTextSort::allEndBy(const std::uint32_t* begin, const std::uint32_t* end, qsizetype length) const {
    return std::all_of(begin, end, [&](std::uint32_t record) { return texts_[record]->size() <= length; });
}

// The records of [begin, end) are equal in their first `offset` units (zeros past a text's
// end included).
void StableTextSort::sortRun(std::uint32_t* begin, std::uint32_t* end, qsizetype offset) {
    for (;;) {
        if (end - begin < 2) return;
        if (end - begin <= shortRun) return sortWholeTexts(begin, end);
        entries_.clear();
        for (const std::uint32_t* record = begin; record != end; ++record) entries_.push_back(entryAt(*record, offset));
        const auto sameUnits = [](const Entry& left, const Entry& right) { return left.high == right.high && left.low == right.low; };
        const bool allTied = std::all_of(entries_.begin(), entries_.end(), [&](const Entry& entry) { return sameUnits(entry, entries_.front()); });
        if (!allTied) break;
        // Equal so far, and padded with zeros alike: what is left to tell them apart is
        // further on, or, once all have ended, their length.
        if (allEndBy(begin, end, offset + unitsPerRound)) return sortByLength(begin, end);
        offset += unitsPerRound;
    }
    std::stable_sort(entries_.begin(), entries_.end(), [this](const Entry& left, const Entry& right) {
        if (left.high != right.high) return ascending_ ? left.high < right.high : left.high > right.high;
        return ascending_ ? left.low < right.low : left.low > right.low;
    });
    const std::vector<Entry> sorted = std::move(entries_);
    entries_ = {};
    for (std::size_t index = 0; index < sorted.size(); ++index) begin[index] = sorted[index].record;
    for (std::size_t runStart = 0; runStart < sorted.size();) {
        std::size_t runEnd = runStart + 1;
        while (runEnd < sorted.size() && sorted[runEnd].high == sorted[runStart].high && sorted[runEnd].low == sorted[runStart].low)
            ++runEnd;
        if (runEnd - runStart > 1) {
            std::uint32_t* runFirst = begin + runStart;
            std::uint32_t* runLast = begin + runEnd;
            if (allEndBy(runFirst, runLast, offset + unitsPerRound)) sortByLength(runFirst, runLast);
            else sortRun(runFirst, runLast, offset + unitsPerRound);
        }
        runStart = runEnd;
    }
}

// Compared whole: the texts of a short run are read once or twice each anyway.
void StableTextSort::sortWholeTexts(std::uint32_t* begin, std::uint32_t* end) const {
    std::stable_sort(begin, end, [&](std::uint32_t left, std::uint32_t right) {
        const int byUnits = QStringView(*texts_[left]).compare(QStringView(*texts_[right]));
        return ascending_ ? byUnits < 0 : byUnits > 0;
    });
}

void StableTextSort::sortByLength(std::uint32_t* begin, std::uint32_t* end) const {
    std::stable_sort(begin, end, [&](std::uint32_t left, std::uint32_t right) {
        return ascending_ ? texts_[left]->size() < texts_[right]->size() : texts_[left]->size() > texts_[right]->size();
    });
}

}  // namespace cinebrook
