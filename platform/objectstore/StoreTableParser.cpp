/*
 * Turns the text of one entity's table into StoredObjects. The constructor maps each key to a
 * column (the object number, an attribute slot or a stored relation slot). parse cuts the text
 * into lines and split cuts each line into tab-separated fields, which readRecord converts column
 * by column. Fields stay UTF-8 bytes: plain strings and numbers are converted straight from them,
 * and only other forms are decoded to QString. Every problem throws StoreReadFailure through fail,
 * which names the entity and record_, the count of non-blank lines read so far. fields_ holds
 * views into the current line, so split must run before readRecord for each line.
 */
#include "StoreTableParser.h"

#include "AttributeValue.h"
#include "StoreFieldEscaping.h"
#include "StoreReadFailure.h"
#include "XmlMarkupScanner.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>

namespace platform::objectstore {

namespace {

// Plain decimal digits (with a '-' for signed types) are read straight from the bytes, as
// the writer gives them; anything else takes the text route, which decides as it always
// did. Nothing when the digits do not fit the type.
template <typename Integer>
std::optional<Integer> plainInteger(QByteArrayView field) {
    Integer value{};
    const char* end = field.data() + field.size();
    // from_chars takes no sign for unsigned types and no '+' or spaces, and reports a value that
    // overflows the type; leftover bytes, as in "12a", also give nothing.
    const auto [stop, problem] = std::from_chars(field.data(), end, value);
    if (field.isEmpty() || problem != std::errc() || stop != end) return std::nullopt;
    return value;
}

QString text(QByteArrayView field) { return QString::fromUtf8(field); }

std::optional<quint64> objectNumber(QByteArrayView field) {
    // Forms that from_chars refuses get a second chance through QString::toULongLong.
    std::optional<quint64> number = plainInteger<quint64>(field);
    if (!number) {
        bool ok = false;
        number = text(field).toULongLong(&ok);
        if (!ok) return std::nullopt;
    }
    // Zero is rejected along with text that is not a number, so a stored object number is always 1
    // or more.
    return *number != 0 ? number : std::nullopt;
}

// One pass over the field for the two characters that send a string the long way.
bool hasReferenceOrEscape(QByteArrayView field) {
    // '&' starts an XML reference and '\' an escape; either one means the raw bytes are not yet
    // the final string.
    return std::any_of(field.begin(), field.end(), [](char byte) { return byte == '&' || byte == '\\'; });
}

// ASCII space and the control characters \t, \n, \v, \f and \r (0x09 to 0x0D).
bool isAsciiSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// As QString::trimmed() judges it, but without decoding the usual line.
bool isBlank(QByteArrayView line) {
    for (char byte : line) {
        if (isAsciiSpace(byte)) continue;
        // An ASCII byte that is not a space proves the line is not blank. A non-ASCII byte makes
        // trimmed() judge the decoded line, because it also counts Unicode spaces.
        if (static_cast<unsigned char>(byte) < 0x80) return false;
        return text(line).trimmed().isEmpty();
    }
    return true;
}

}  // namespace

StoreTableParser::StoreTableParser(const EntityDescription& entity, QStringView keys) : entity_(entity) {
    // Keys are separated by spaces; repeated spaces produce empty parts, which are skipped.
    for (QStringView key : keys.split(u' ', Qt::SkipEmptyParts)) columns_.push_back(columnFor(key));
    // Exactly one column must carry the object number; none or two throws.
    const auto numbers = std::count_if(columns_.begin(), columns_.end(), [](const Column& c) { return c.kind == Column::Kind::Number; });
    if (numbers != 1) throw StoreReadFailure{QStringLiteral("the %1 table needs one \"_id\" key").arg(entity.name())};
}

StoreTableParser::Column StoreTableParser::columnFor(QStringView key) const {
    if (key == u"_id") return {Column::Kind::Number};
    if (int index = entity_.attributeIndex(key); index >= 0) return {Column::Kind::Attribute, index};
    // A relationship is accepted as a key only on its stored side, because the other side is
    // derived and never read from the file.
    if (int index = entity_.relationshipIndex(key); index >= 0 && entity_.isStoredSide(index)) return {Column::Kind::Relation, index};
    throw StoreReadFailure{QStringLiteral("%1 has no stored key \"%2\"").arg(entity_.name(), key.toString())};
}

void StoreTableParser::fail(const QString& message) const {
    // For example "ENTITY record 3: ...", where the count starts at 1 with the first non-blank
    // line.
    throw StoreReadFailure{QStringLiteral("%1 record %2: %3").arg(entity_.name()).arg(record_).arg(message)};
}

void StoreTableParser::parse(QByteArrayView text, std::vector<StoredObject>& objects) {
    // One record a line: growing the list as it fills would copy it about twenty times at
    // 100,000 records, into memory touched for the first time each time.
    objects.reserve(objects.size() + static_cast<std::size_t>(text.count('\n')) + 1);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        // A last line without '\n' runs to the end; start then passes the size and the loop ends.
        if (end < 0) end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        // XML readers turn "\r\n" into "\n"; so does this one.
        if (line.endsWith('\r')) line.chop(1);
        // Blank lines are skipped before record_ grows, so record numbers in messages count only
        // records.
        if (isBlank(line)) continue;
        ++record_;
        split(line);
        objects.push_back(readRecord());
    }
}

void StoreTableParser::split(QByteArrayView line) {
    fields_.clear();
    for (qsizetype start = 0;;) {
        const qsizetype tab = line.indexOf('\t', start);
        // Adjacent tabs give an empty field, and a trailing tab gives an empty last field:
        // "a\t\tb" is three fields.
        fields_.push_back(line.sliced(start, (tab < 0 ? line.size() : tab) - start));
        if (tab < 0) break;
        start = tab + 1;
    }
    // A record must have exactly one field per key.
    if (fields_.size() != columns_.size()) fail(QStringLiteral("%1 fields where the keys name %2").arg(fields_.size()).arg(columns_.size()));
}

StoredObject StoreTableParser::readRecord() const {
    // Attributes start null and relations empty, so each gets a value only where a column names
    // it.
    StoredObject object{&entity_, 0, std::vector<QVariant>(entity_.attributes().size()),
                        std::vector<std::vector<quint64>>(entity_.relationships().size())};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Column& column = columns_[i];
        // A number column has index -1, so slot is used only by attribute and relation columns.
        const auto slot = static_cast<std::size_t>(column.index);
        switch (column.kind) {
        case Column::Kind::Number:
            // The constructor guarantees one number column, so each record either sets its number
            // or fails.
            if (std::optional<quint64> number = objectNumber(fields_[i])) object.number = *number;
            else fail(QStringLiteral("\"%1\" is not an object number").arg(text(fields_[i])));
            break;
        case Column::Kind::Attribute:
            object.attributes[slot] = attributeValue(column.index, fields_[i]);
            break;
        case Column::Kind::Relation:
            object.relations[slot] = relationNumbers(column.index, fields_[i]);
            break;
        }
    }
    return object;
}

QVariant StoreTableParser::attributeValue(int index, QByteArrayView field) const {
    const AttributeDescription& description = entity_.attributes()[static_cast<std::size_t>(index)];
    // "\-" marks an unset attribute. Escaping never puts a lone backslash before '-', so no string
    // value can look like this.
    if (field == "\\-") return {};
    if (std::optional<QVariant> plain = plainValue(field, description.type)) return *plain;
    QString fieldText = text(field);
    // References are resolved before backslash escapes are undone, so a backslash written as a
    // character reference still counts as an escape.
    if (field.contains('&')) {
        std::optional<QString> resolved = XmlMarkupScanner::resolveReferences(fieldText);
        if (!resolved) fail(QStringLiteral("%1 holds a malformed reference").arg(description.name));
        fieldText = std::move(*resolved);
    }
    std::optional<QVariant> value;
    if (description.type == AttributeType::String) {
        std::optional<QString> unescaped = unescapeField(fieldText);
        if (!unescaped) fail(QStringLiteral("%1 is not properly escaped").arg(description.name));
        value = QVariant(*unescaped);
    } else {
        // Other types are parsed from the resolved text; nothing means the text does not fit the
        // type.
        value = attributeFromText(fieldText, description.type);
    }
    if (!value) fail(QStringLiteral("%1 has a value of the wrong type").arg(description.name));
    return *value;
}

// The common fields, read without a detour through UTF-16 text: strings with no reference
// or escape in them, and plain numbers.
std::optional<QVariant> StoreTableParser::plainValue(QByteArrayView field, AttributeType type) {
    switch (type) {
    case AttributeType::String:
        if (hasReferenceOrEscape(field)) return std::nullopt;
        return QVariant(text(field));
    case AttributeType::Integer32:
        // Digits that overflow int are not wrapped; they fall back to the text route.
        if (std::optional<int> integer = plainInteger<int>(field)) return QVariant(*integer);
        return std::nullopt;
    case AttributeType::Integer64:
        if (std::optional<qint64> integer = plainInteger<qint64>(field)) return QVariant(*integer);
        return std::nullopt;
    case AttributeType::Boolean:
        // Only the bytes "1" and "0" are read directly; any other form takes the text route.
        if (field == "1") return QVariant(true);
        if (field == "0") return QVariant(false);
        return std::nullopt;
    case AttributeType::Date:
        // A date is read as a count of milliseconds since the epoch, in UTC.
        if (std::optional<qint64> milliseconds = plainInteger<qint64>(field))
            return QVariant(QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC));
        return std::nullopt;
    }
    // Returning nothing sends the field down the text route.
    return std::nullopt;
}

std::vector<quint64> StoreTableParser::relationNumbers(int index, QByteArrayView field) const {
    const RelationshipDescription& description = entity_.relationships()[static_cast<std::size_t>(index)];
    std::vector<quint64> numbers;
    // Object numbers are separated by spaces, and empty parts are skipped: "4  7 " gives {4, 7},
    // and an empty field gives no numbers.
    for (qsizetype start = 0; start < field.size();) {
        qsizetype space = field.indexOf(' ', start);
        if (space < 0) space = field.size();
        const QByteArrayView part = field.sliced(start, space - start);
        start = space + 1;
        if (part.isEmpty()) continue;
        std::optional<quint64> number = objectNumber(part);
        if (!number) fail(QStringLiteral("%1 holds \"%2\", not an object number").arg(description.name, text(part)));
        numbers.push_back(*number);
    }
    // A to-one relationship may hold at most one number.
    if (!description.toMany && numbers.size() > 1) fail(QStringLiteral("%1 holds more than one object").arg(description.name));
    return numbers;
}

}  // namespace platform::objectstore
