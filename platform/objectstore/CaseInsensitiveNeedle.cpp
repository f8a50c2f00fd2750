#include "CaseInsensitiveNeedle.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace platform::objectstore {

namespace {

bool isAscii(QStringView text) {
    char16_t seen = 0;
    for (QChar c : text) seen |= c.unicode();
    return seen < 0x80;
}

// Only for ASCII code units: there, Unicode case folding is plain lower-casing.
char16_t foldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit; }

char16_t upperAscii(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - (u'a' - u'A')) : unit; }

}  // namespace

CaseInsensitiveNeedle::CaseInsensitiveNeedle(QString text) : text_(std::move(text)) {
    // An empty text is left to Qt, which has its own answer for null and empty haystacks.
    asciiOnly_ = !text_.isEmpty() && isAscii(text_);
    if (!asciiOnly_) return;
    foldedAscii_ = text_;
    for (QChar& c : foldedAscii_) c = QChar(foldAscii(c.unicode()));
    firstLower_ = foldedAscii_.front().unicode();
    firstUpper_ = upperAscii(firstLower_);
    foldedBytes_ = foldedAscii_.toStdString();
}

bool CaseInsensitiveNeedle::isFoundIn(QStringView haystack) const {
    if (!asciiOnly_) return haystack.contains(text_, Qt::CaseInsensitive);
    bool sawNonAscii = false;
    if (isFoundAsAscii(haystack, sawNonAscii)) return true;
    // Outside ASCII, characters like the Kelvin sign fold to ASCII letters.
    return sawNonAscii && haystack.contains(text_, Qt::CaseInsensitive);
}

// A match found among ASCII units is a match for Qt too; only the absence of one needs
// the haystack to be all ASCII.
bool CaseInsensitiveNeedle::isFoundAsAscii(QStringView haystack, bool& sawNonAscii) const {
    const char16_t* units = haystack.utf16();
    const qsizetype size = haystack.size();
    const qsizetype lastStart = size - foldedAscii_.size();
    qsizetype position = 0;
#ifdef __SSE2__
    const __m128i lower = _mm_set1_epi16(static_cast<short>(firstLower_));
    const __m128i upper = _mm_set1_epi16(static_cast<short>(firstUpper_));
    __m128i seen = _mm_setzero_si128();
    for (; position + 8 <= size; position += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + position));
        seen = _mm_or_si128(seen, block);
        // Two mask bits per unit that equals the text's first unit in either case.
        int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, lower), _mm_cmpeq_epi16(block, upper)));
        while (hits != 0) {
            const int unit = __builtin_ctz(static_cast<unsigned>(hits)) / 2;
            hits &= ~(3 << (unit * 2));
            if (position + unit > lastStart) break;
            if (restMatchesAt(units + position + unit)) return true;
        }
    }
    const __m128i beyondAscii = _mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xff80)));
    sawNonAscii = _mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, _mm_setzero_si128())) != 0xffff;
#endif
    for (; position < size; ++position) {
        sawNonAscii = sawNonAscii || units[position] >= 0x80;
        if (position <= lastStart && foldAscii(units[position]) == firstLower_ && restMatchesAt(units + position)) return true;
    }
    return false;
}

// The first unit is known to match; the text fits before the haystack's end.
bool CaseInsensitiveNeedle::restMatchesAt(const char16_t* units) const {
    const char16_t* needle = QStringView(foldedAscii_).utf16();
    return std::equal(needle + 1, needle + foldedAscii_.size(), units + 1,
                      [](char16_t wanted, char16_t unit) { return wanted == foldAscii(unit); });
}

}  // namespace platform::objectstore
