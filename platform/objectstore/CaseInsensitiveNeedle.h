#pragma once

#include <QString>
#include <QStringView>

#include <string>

namespace platform::objectstore {

// A text looked for, ignoring case, in many others (a predicate's CONTAINS[c] over every
// object of a fetch). Finds exactly what QStringView::contains(text, Qt::CaseInsensitive)
// finds, but prepares the text once, and an ASCII text is looked for in the ASCII parts of
// a haystack without Unicode case folding, eight units at a time where the processor can.
class CaseInsensitiveNeedle {
public:
    explicit CaseInsensitiveNeedle(QString text);

    bool isFoundIn(QStringView haystack) const;

    // The text in ASCII lower case as bytes when it is plain ASCII (then a haystack of plain
    // ASCII holds it exactly when its lower-cased bytes do); empty otherwise.
    const std::string& foldedAsciiBytes() const { return foldedBytes_; }

private:
    // Whether the ASCII text occurs; `sawNonAscii` tells whether the haystack has units
    // beyond ASCII, where only Qt's folding can tell (it is left unset when found).
    bool isFoundAsAscii(QStringView haystack, bool& sawNonAscii) const;
    bool restMatchesAt(const char16_t* units) const;

    QString text_;
    // The text in ASCII lower case, and its first unit in both cases; only used when
    // asciiOnly_ holds.
    QString foldedAscii_;
    char16_t firstLower_ = 0;
    char16_t firstUpper_ = 0;
    std::string foldedBytes_;
    bool asciiOnly_ = false;
};

}  // namespace platform::objectstore
