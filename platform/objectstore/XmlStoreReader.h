#pragma once

#include "ObjectModel.h"
#include "StoreSnapshot.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::objectstore {

// Reads what XmlStoreWriter writes, strictly: anything it would not write (another root or
// format, a document type declaration, comments, an unknown entity or key, a record with the
// wrong number of fields, a value not of its type, a number used twice, a relation to a
// missing object or to one of the wrong entity, two objects in a to-one relation) makes the
// whole store unreadable, so that nothing is dropped unseen.
class XmlStoreReader {
public:
    static std::optional<StoreSnapshot> parse(const QByteArray& bytes, const ObjectModel& model, QString* error);
    static std::optional<StoreSnapshot> readFile(const QString& path, const ObjectModel& model, QString* error);
};

}  // namespace platform::objectstore
