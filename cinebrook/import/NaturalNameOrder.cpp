/*
 * Orders names with a case-insensitive, numeric-mode collator of the user's locale and breaks its
 * ties by plain character comparison.
 */
#include "NaturalNameOrder.h"

#include <QLocale>

#include <algorithm>

namespace cinebrook {

namespace {

QLocale collationLocale() {
    const QLocale user;
    return user.language() == QLocale::C ? QLocale(QLocale::English) : user;
}

}  // namespace

NaturalNameOrder::NaturalNameOrder() : collator_(collationLocale()) {
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
    collator_.setNumericMode(true);
}

bool NaturalNameOrder::operator()(const QString& left, const QString& right) const {
    const int order = collator_.compare(left, right);
    // The tie-break keeps the order strict: "Clip" and "clip" collate equal, then 'C' sorts before
    // 'c'.
    return order != 0 ? order < 0 : left < right;
}

void NaturalNameOrder::sort(QStringList& names) const { std::sort(names.begin(), names.end(), *this); }

}  // namespace cinebrook
