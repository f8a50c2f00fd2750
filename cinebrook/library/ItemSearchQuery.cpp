/*
 * Splits the search field into words and turns them into a store predicate, either as a structured
 * Predicate for fetching or as readable text for display. Both forms have the same shape: each
 * word gives one clause over the attributes, joined by OR when there are several, and the clauses
 * are joined by AND.
 */
#include "ItemSearchQuery.h"

#include <utility>
#include <vector>

namespace cinebrook {

using platform::objectstore::Predicate;

namespace {

QString comparisonText(const QString& attribute, const QString& literal) {
    return QStringLiteral("%1 contains[c] '%2'").arg(attribute, literal);
}

// "(first)", then "<joiner> (next)" appended with no separator before the joiner.
QString joinedInParentheses(const QStringList& parts, const QString& joiner) {
    QString text;
    for (const QString& part : parts) {
        if (!text.isEmpty()) text += joiner + QLatin1Char(' ');
        text += QLatin1Char('(') + part + QLatin1Char(')');
    }
    return text;
}

}  // namespace

ItemSearchQuery::ItemSearchQuery(const QString& fieldText, QStringList attributes)
    : attributes_(std::move(attributes)) {
    QString text = fieldText;
    // Line feeds are removed, not turned into blanks, so two pieces joined only by a line feed
    // become one word.
    text.remove(QLatin1Char('\n'));
    words_ = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString ItemSearchQuery::escapedLiteral(const QString& word) {
    QString literal = word;
    // Backslashes are doubled before apostrophes are escaped, so the backslash added for an
    // apostrophe is not doubled again: it's becomes it\'s.
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    literal.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return literal;
}

QString ItemSearchQuery::clauseText(const QStringList& attributes, const QString& literal) {
    // A single attribute gets no parentheses and no OR.
    if (attributes.size() == 1) return comparisonText(attributes.first(), literal);
    QStringList comparisons;
    for (const QString& attribute : attributes) comparisons.append(comparisonText(attribute, literal));
    return joinedInParentheses(comparisons, QStringLiteral("OR"));
}

QString ItemSearchQuery::predicateText() const {
    QStringList clauses;
    for (const QString& word : words_) clauses.append(clauseText(attributes_, escapedLiteral(word)));
    return joinedInParentheses(clauses, QStringLiteral("AND"));
}

Predicate ItemSearchQuery::wordPredicate(const QString& word) const {
    // The raw word is used here; escaping only matters for the text form.
    if (attributes_.size() == 1) return Predicate::containsCaseInsensitive(attributes_.first(), word);
    std::vector<Predicate> comparisons;
    for (const QString& attribute : attributes_)
        comparisons.push_back(Predicate::containsCaseInsensitive(attribute, word));
    return Predicate::orOf(std::move(comparisons));
}

std::optional<Predicate> ItemSearchQuery::predicate() const {
    if (isEmpty()) return std::nullopt;
    std::vector<Predicate> clauses;
    for (const QString& word : words_) clauses.push_back(wordPredicate(word));
    return Predicate::andOf(std::move(clauses));
}

}  // namespace cinebrook
