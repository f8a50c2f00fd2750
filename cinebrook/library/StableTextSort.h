#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace cinebrook {

// Orders records by one text each, as the object store's sort orders strings: by UTF-16
// units, a text before its longer continuations, unset values before every text (after, in
// descending order), and records that tie in the order they come. Comparing whole texts
// reads each one from wherever it lies in memory on every comparison, and the texts of a
// library share long beginnings (folders, first words); here each round sorts plain numbers
// made of the next eight units, and only records still tied read further.
class StableTextSort {
public:
    // `texts` is indexed by the values in `order`; a null pointer is an unset value. The
    // texts must stay unchanged while sorting.
    static void sort(std::vector<std::uint32_t>& order, const std::vector<const QString*>& texts, bool ascending);

private:
    struct Entry {
        quint64 high;
        quint64 low;
        std::uint32_t record;
    };

    StableTextSort(const std::vector<const QString*>& texts, bool ascending) : texts_(texts), ascending_(ascending) {}

    void sortRun(std::uint32_t* begin, std::uint32_t* end, qsizetype offset);
    void sortWholeTexts(std::uint32_t* begin, std::uint32_t* end) const;
    void sortByLength(std::uint32_t* begin, std::uint32_t* end) const;
    bool allEndBy(const std::uint32_t* begin, const std::uint32_t* end, qsizetype length) const;
    Entry entryAt(std::uint32_t record, qsizetype offset) const;

    const std::vector<const QString*>& texts_;
    bool ascending_;
    std::vector<Entry> entries_;
};

}  // namespace cinebrook
