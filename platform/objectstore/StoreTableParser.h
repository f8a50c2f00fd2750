#pragma once

#include "StoreSnapshot.h"

#include <QStringView>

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

    // `text` is the table's decoded text, references still in it.
    void parse(QStringView text, std::vector<StoredObject>& objects);

private:
    struct Column {
        enum class Kind { Number, Attribute, Relation } kind;
        int index = -1;
    };

    Column columnFor(QStringView key) const;
    [[noreturn]] void fail(const QString& message) const;
    void split(QStringView line);
    StoredObject readRecord() const;
    QVariant attributeValue(int index, QStringView field) const;
    std::vector<quint64> relationNumbers(int index, QStringView field) const;

    const EntityDescription& entity_;
    std::vector<Column> columns_;
    std::vector<QStringView> fields_;
    int record_ = 0;
};

}  // namespace platform::objectstore
