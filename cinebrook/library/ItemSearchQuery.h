#pragma once

#include "Predicate.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace cinebrook {

// What the user typed into the search field, read as plain words: every word must be
// contained (ignoring case) in at least one of the searched attributes. The words are kept
// as data and the predicate is built as a structure, never parsed from text, so nothing the
// user types (quotes, backslashes, AND, OR, parentheses, format directives) can change its
// shape; such characters only ever match themselves.
class ItemSearchQuery {
public:
    // Line feeds are dropped; words are separated by single blanks, empty pieces skipped.
    ItemSearchQuery(const QString& fieldText, QStringList attributes);

    const QStringList& words() const { return words_; }
    const QStringList& attributes() const { return attributes_; }
    bool isEmpty() const { return words_.isEmpty(); }

    // The query as readable predicate text, e.g. "(title contains[c] 'cat')AND (title
    // contains[c] 'dog')", with apostrophes and backslashes of the words escaped inside
    // their quoted literals; empty for no words. For showing and keeping only.
    QString predicateText() const;
    // Nothing for no words.
    std::optional<platform::objectstore::Predicate> predicate() const;

    // The clause of one word over `attributes`, with `literal` already escaped; with
    // "$value" as literal it is the template of a menu entry.
    static QString clauseText(const QStringList& attributes, const QString& literal);
    static QString escapedLiteral(const QString& word);

private:
    platform::objectstore::Predicate wordPredicate(const QString& word) const;

    QStringList words_;
    QStringList attributes_;
};

}  // namespace cinebrook
