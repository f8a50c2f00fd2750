/*
 * Scans a UTF-8 XML document by moving position_ through its bytes. Callers skip the prologue,
 * then call readStartTag, textUntilMarkup and readEndTag in document order, using startsWith and
 * atEnd to pick the next step. Names and markup are matched as bytes; only attribute values and
 * references are decoded to QString. Every problem goes through fail, which throws
 * StoreReadFailure with the line of the current position. The scanner holds a reference to the
 * document, which must outlive it.
 */
#include "XmlMarkupScanner.h"

#include "StoreReadFailure.h"

#include <algorithm>
#include <cstring>

namespace platform::objectstore {

namespace {

// XML whitespace is exactly these four bytes; vertical tab and form feed do not count.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Names are limited to these ASCII bytes; any other byte ends the name, and the tag then fails on
// the next check.
bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

// The characters XML 1.0 allows: tab, line feed, carriage return and the listed ranges, excluding
// surrogates, U+FFFE and U+FFFF.
bool isXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// "N" (decimal) or "xH" (hex), digits only.
std::optional<char32_t> characterReference(QStringView reference) {
    // Only a lower-case 'x' selects hex, so "X41" is rejected.
    const bool hex = reference.startsWith(u'x');
    const QStringView digits = hex ? reference.mid(1) : reference;
    // Digits are checked before toUInt so that nothing but plain digits is taken. An empty digit
    // string, as in "&#x;", fails.
    const bool digitsOnly = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
    bool ok = false;
    const uint value = digitsOnly ? digits.toUInt(&ok, hex ? 16 : 10) : 0;
    // A value that overflows uint or is not an XML character fails: "&#x41;" gives 'A', but "&#0;"
    // gives nothing.
    if (!ok || !isXmlCharacter(value)) return std::nullopt;
    return value;
}

std::optional<char32_t> namedReference(QStringView name) {
    if (name == u"lt") return U'<';
    if (name == u"gt") return U'>';
    if (name == u"amp") return U'&';
    if (name == u"quot") return U'"';
    if (name == u"apos") return U'\'';
    if (name.startsWith(u'#')) return characterReference(name.mid(1));
    return std::nullopt;
}

}  // namespace

QString XmlMarkupScanner::StartTag::attribute(const char* wanted) const {
    // Returns the first match; readStartTag has already refused duplicate keys.
    for (const auto& [key, value] : attributes)
        if (key == wanted) return value;
    return {};
}

bool XmlMarkupScanner::startsWith(const char* literal) const {
    const auto length = static_cast<qsizetype>(std::strlen(literal));
    // The length check comes first, so memcmp never reads past the end of the document.
    return document_.size() - position_ >= length && std::memcmp(document_.constData() + position_, literal, static_cast<std::size_t>(length)) == 0;
}

void XmlMarkupScanner::expect(const char* literal) {
    if (!startsWith(literal)) fail(QStringLiteral("expected \"%1\"").arg(QLatin1String(literal)));
    position_ += static_cast<qsizetype>(std::strlen(literal));
}

void XmlMarkupScanner::skipWhitespace() {
    while (!atEnd() && isSpace(document_[position_])) ++position_;
}

void XmlMarkupScanner::skipPrologue() {
    // Skips the UTF-8 byte order mark.
    if (startsWith("\xEF\xBB\xBF")) position_ += 3;
    if (!startsWith("<?xml")) return;
    const qsizetype end = document_.indexOf("?>", position_);
    if (end < 0) fail(QStringLiteral("the XML declaration does not end"));
    // Lower-cased, so "Encoding" and "UTF-8" both match.
    const QByteArray declaration = document_.mid(position_, end - position_).toLower();
    const qsizetype encoding = declaration.indexOf("encoding");
    // If an encoding is named, "utf-8" must follow the word "encoding". A declaration that names
    // no encoding passes, since UTF-8 is XML's default.
    if (encoding >= 0 && declaration.indexOf("utf-8", encoding) < 0) fail(QStringLiteral("a store is written in UTF-8"));
    position_ = end + 2;
}

QByteArray XmlMarkupScanner::readName() {
    const qsizetype start = position_;
    while (!atEnd() && isNameByte(document_[position_])) ++position_;
    if (position_ == start) fail(QStringLiteral("a name is missing"));
    return document_.mid(start, position_ - start);
}

QString XmlMarkupScanner::readAttributeValue() {
    // At the end of the document '\0' stands in for the missing quote and is rejected like any
    // unquoted value.
    const char quote = atEnd() ? '\0' : document_[position_];
    if (quote != '"' && quote != '\'') fail(QStringLiteral("an attribute value needs quotes"));
    // The value ends at the next quote of the same kind, so the other kind of quote may appear
    // inside it.
    const qsizetype end = document_.indexOf(quote, position_ + 1);
    if (end < 0) fail(QStringLiteral("an attribute value does not end"));
    const QByteArray raw = document_.mid(position_ + 1, end - position_ - 1);
    if (raw.contains('<')) fail(QStringLiteral("'<' in an attribute value"));
    std::optional<QString> value = resolveReferences(QString::fromUtf8(raw));
    if (!value) fail(QStringLiteral("a malformed reference in an attribute value"));
    position_ = end + 1;
    return *value;
}

XmlMarkupScanner::StartTag XmlMarkupScanner::readStartTag() {
    expect("<");
    // Checked right after '<': comments, declarations, CDATA and processing instructions are
    // refused.
    if (startsWith("!--")) fail(QStringLiteral("a store holds no comments"));
    if (startsWith("!") || startsWith("?")) fail(QStringLiteral("a store has no document type declaration, CDATA or instructions"));
    StartTag tag{readName(), {}, false};
    for (;;) {
        // Whitespace is noted before it is skipped, because an attribute must follow some: `<a
        // b="1"c="2">` fails at c.
        const bool spaced = !atEnd() && isSpace(document_[position_]);
        skipWhitespace();
        if (startsWith("/>")) {
            position_ += 2;
            tag.empty = true;
            return tag;
        }
        if (startsWith(">")) {
            ++position_;
            return tag;
        }
        if (!spaced) fail(QStringLiteral("malformed start tag of \"%1\"").arg(QString::fromUtf8(tag.name)));
        QByteArray key = readName();
        skipWhitespace();
        expect("=");
        skipWhitespace();
        QString value = readAttributeValue();
        // A repeated key is refused, so attribute() can return the first match.
        if (std::any_of(tag.attributes.begin(), tag.attributes.end(), [&](const auto& attribute) { return attribute.first == key; }))
            fail(QStringLiteral("attribute \"%1\" given twice").arg(QString::fromUtf8(key)));
        tag.attributes.emplace_back(std::move(key), std::move(value));
    }
}

void XmlMarkupScanner::readEndTag(const char* name) {
    expect("</");
    // The name is matched as a prefix, and the '>' check then catches a longer name: "</entityX>"
    // fails at 'X'.
    expect(name);
    skipWhitespace();
    expect(">");
}

QByteArrayView XmlMarkupScanner::textUntilMarkup() {
    qsizetype end = document_.indexOf('<', position_);
    // With no '<' left, the text runs to the end and atEnd becomes true.
    if (end < 0) end = document_.size();
    const QByteArrayView text(document_.constData() + position_, end - position_);
    position_ = end;
    return text;
}

void XmlMarkupScanner::fail(const QString& message) const {
    // Counts the newlines before the current position, clamped to the document, to give a line
    // number starting at 1.
    const qsizetype upTo = std::min(position_, document_.size());
    const auto line = 1 + std::count(document_.constData(), document_.constData() + upTo, '\n');
    throw StoreReadFailure{QStringLiteral("line %1: %2").arg(line).arg(message)};
}

std::optional<QString> XmlMarkupScanner::resolveReferences(QStringView text) {
    // Text without '&' has nothing to resolve and is copied as it is.
    if (!text.contains(u'&')) return text.toString();
    QString resolved;
    resolved.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            resolved += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(u';', i);
        // The ';' must come within 12 characters of the '&': "&amp;" spans 4, while an
        // unterminated or longer reference fails.
        if (end < 0 || end - i > 12) return std::nullopt;
        std::optional<char32_t> character = namedReference(text.mid(i + 1, end - i - 1));
        if (!character) return std::nullopt;
        // fromUcs4 writes characters above U+FFFF as a surrogate pair.
        resolved += QString::fromUcs4(&*character, 1);
        // Jumps to the ';'; the loop's ++i moves past it.
        i = end;
    }
    return resolved;
}

}  // namespace platform::objectstore
