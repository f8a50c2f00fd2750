#pragma once

#include "StoreSnapshot.h"

#include <QByteArrayView>
#include <QStringView>

#include <optional>

#include <vector>

namespace platform::objectstore {

// Reads the records of one entity's table (see XmlStoreWriter): one line per object, fields
// separated by tabs, in the order the keys name. Problems are thrown as StoreReadFailure
// "ENTITY record N: ...".
class StoreTableParser {
public:
    // Throws when a key is not "_id", an attribute or a stored relation of the entity, or
    // when "_id" is not named exactly once.
    StoreTableParser(const EntityDescription& entity, QStringView keys);

    // `text` is the table's text as UTF-8 (already checked to be valid), references still in it.
    void parse(QByteArrayView text, std::vector<StoredObject>& objects);

private:
    struct Column {
        enum class Kind { Number, Attribute, Relation } kind;
        int index = -1;
    };

    Column columnFor(QStringView key) const;
    [[noreturn]] void fail(const QString& message) const;
    void split(QByteArrayView line);
    StoredObject readRecord() const;
    QVariant attributeValue(int index, QByteArrayView field) const;
    static std::optional<QVariant> plainValue(QByteArrayView field, AttributeType type);
    std::vector<quint64> relationNumbers(int index, QByteArrayView field) const;

    const EntityDescription& entity_;
    std::vector<Column> columns_;
    std::vector<QByteArrayView> fields_;
    int record_ = 0;
};

}  // namespace platform::objectstore
