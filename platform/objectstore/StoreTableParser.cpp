#include "StoreTableParser.h"

#include "AttributeValue.h"
#include "StoreFieldEscaping.h"
#include "StoreReadFailure.h"
#include "XmlMarkupScanner.h"

#include <algorithm>

namespace platform::objectstore {

namespace {

std::optional<quint64> objectNumber(QStringView text) {
    bool ok = false;
    const quint64 number = text.toULongLong(&ok);
    return ok && number != 0 ? std::optional<quint64>(number) : std::nullopt;
}

}  // namespace

StoreTableParser::StoreTableParser(const EntityDescription& entity, QStringView keys) : entity_(entity) {
    for (QStringView key : keys.split(u' ', Qt::SkipEmptyParts)) columns_.push_back(columnFor(key));
    const auto numbers = std::count_if(columns_.begin(), columns_.end(), [](const Column& c) { return c.kind == Column::Kind::Number; });
    if (numbers != 1) throw StoreReadFailure{QStringLiteral("the %1 table needs one \"_id\" key").arg(entity.name())};
}

StoreTableParser::Column StoreTableParser::columnFor(QStringView key) const {
    if (key == u"_id") return {Column::Kind::Number};
    if (int index = entity_.attributeIndex(key); index >= 0) return {Column::Kind::Attribute, index};
    if (int index = entity_.relationshipIndex(key); index >= 0 && entity_.isStoredSide(index)) return {Column::Kind::Relation, index};
    throw StoreReadFailure{QStringLiteral("%1 has no stored key \"%2\"").arg(entity_.name(), key.toString())};
}

void StoreTableParser::fail(const QString& message) const {
    throw StoreReadFailure{QStringLiteral("%1 record %2: %3").arg(entity_.name()).arg(record_).arg(message)};
}

void StoreTableParser::parse(QStringView text, std::vector<StoredObject>& objects) {
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) end = text.size();
        QStringView line = text.mid(start, end - start);
        start = end + 1;
        // XML readers turn "\r\n" into "\n"; so does this one.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        ++record_;
        split(line);
        objects.push_back(readRecord());
    }
}

void StoreTableParser::split(QStringView line) {
    fields_.clear();
    for (qsizetype start = 0;;) {
        const qsizetype tab = line.indexOf(u'\t', start);
        fields_.push_back(line.mid(start, tab < 0 ? line.size() - start : tab - start));
        if (tab < 0) break;
        start = tab + 1;
    }
    if (fields_.size() != columns_.size()) fail(QStringLiteral("%1 fields where the keys name %2").arg(fields_.size()).arg(columns_.size()));
}

StoredObject StoreTableParser::readRecord() const {
    StoredObject object{&entity_, 0, std::vector<QVariant>(entity_.attributes().size()),
                        std::vector<std::vector<quint64>>(entity_.relationships().size())};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const Column& column = columns_[i];
        const auto slot = static_cast<std::size_t>(column.index);
        switch (column.kind) {
        case Column::Kind::Number:
            if (std::optional<quint64> number = objectNumber(fields_[i])) object.number = *number;
            else fail(QStringLiteral("\"%1\" is not an object number").arg(fields_[i].toString()));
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

QVariant StoreTableParser::attributeValue(int index, QStringView field) const {
    const AttributeDescription& description = entity_.attributes()[static_cast<std::size_t>(index)];
    if (field == u"\\-") return {};
    std::optional<QString> resolved;
    if (field.contains(u'&') && !(resolved = XmlMarkupScanner::resolveReferences(field)))
        fail(QStringLiteral("%1 holds a malformed reference").arg(description.name));
    const QStringView text = resolved ? QStringView(*resolved) : field;
    std::optional<QVariant> value;
    if (description.type == AttributeType::String) {
        std::optional<QString> unescaped = unescapeField(text);
        if (!unescaped) fail(QStringLiteral("%1 is not properly escaped").arg(description.name));
        value = QVariant(*unescaped);
    } else {
        value = attributeFromText(text, description.type);
    }
    if (!value) fail(QStringLiteral("%1 has a value of the wrong type").arg(description.name));
    return *value;
}

std::vector<quint64> StoreTableParser::relationNumbers(int index, QStringView field) const {
    const RelationshipDescription& description = entity_.relationships()[static_cast<std::size_t>(index)];
    std::vector<quint64> numbers;
    for (QStringView part : field.split(u' ', Qt::SkipEmptyParts)) {
        std::optional<quint64> number = objectNumber(part);
        if (!number) fail(QStringLiteral("%1 holds \"%2\", not an object number").arg(description.name, part.toString()));
        numbers.push_back(*number);
    }
    if (!description.toMany && numbers.size() > 1) fail(QStringLiteral("%1 holds more than one object").arg(description.name));
    return numbers;
}

}  // namespace platform::objectstore
