#include "StoreFieldEscaping.h"

namespace platform::objectstore {

namespace {

// A high surrogate (D800–DBFF) followed by a low one (DC00–DFFF) is a well-formed pair and is
// copied; either unit on its own is escaped.
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Separators and what XML cannot carry; surrogates are judged in pairs by the caller.
bool needsEscape(char16_t unit) { return unit < 0x20 || unit == 0xFFFE || unit == 0xFFFF; }

void appendUnitEscape(QString& out, char16_t unit) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(hexDigits[(unit >> shift) & 0xF]);
}

int hexValue(QChar digit) {
    const char16_t unit = digit.unicode();
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

}  // namespace

// Copies runs of plain characters in one piece: most text has nothing to escape.
void appendEscapedField(QString& out, QStringView text) {
    // Start of the run of plain units not yet copied to `out`.
    qsizetype plain = 0;
    auto flushPlain = [&](qsizetype upTo) { out += text.mid(plain, upTo - plain); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Fast path for most text. Units from U+E000 up fall through and stay plain unless they
        // are U+FFFE or U+FFFF.
        if (unit >= 0x20 && unit < 0xD800 && unit != u'\\') continue;
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        // What is left here is a backslash, a unit below 0x20, U+FFFE, U+FFFF or a lone surrogate.
        const bool escaped = unit == u'\\' || needsEscape(unit) || isHighSurrogate(unit) || isLowSurrogate(unit);
        if (!escaped) continue;
        flushPlain(i);
        if (unit == u'\\') out += QLatin1String("\\\\");
        else appendUnitEscape(out, unit);
        plain = i + 1;
    }
    flushPlain(text.size());
}

std::optional<QString> unescapeField(QStringView text) {
    if (!text.contains(u'\\')) return text.toString();
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            plain += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'\\') {
            plain += QLatin1Char('\\');
            ++i;
        } else {
            if (i + 5 >= text.size() || text[i + 1] != u'u') return std::nullopt;
            int unit = 0;
            for (qsizetype digit = i + 2; digit < i + 6; ++digit) {
                const int value = hexValue(text[digit]);
                if (value < 0) return std::nullopt;
                unit = unit * 16 + value;
            }
            plain += QChar(static_cast<char16_t>(unit));
            // Skips the 'u' and the four digits; the loop's ++i then steps past the last digit.
            i += 5;
        }
    }
    return plain;
}

}  // namespace platform::objectstore
