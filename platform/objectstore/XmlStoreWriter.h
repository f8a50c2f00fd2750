#pragma once

#include "StoreSnapshot.h"

#include <QByteArray>
#include <QString>

namespace platform::objectstore {

// The store file: an XML document with one table per entity,
//   <objectstore format="1" storeIdentifier="..." nextNumber="N">
//    <entity name="ENTITY" keys="_id KEY KEY ...">
//   NUMBER<TAB>FIELD<TAB>FIELD...
//   ...
//    </entity>
//   </objectstore>
// one line per object: its number, then one field per attribute (the text of
// AttributeValue, escaped as StoreFieldEscaping says; "\-" when unset) and per relation
// kept on its stored side (object numbers separated by spaces). A table is text, so a store
// of many objects is mostly read and written as plain characters.
class XmlStoreWriter {
public:
    static QByteArray serialize(const StoreSnapshot& snapshot);

    // Replaces the file in one step (temporary file in the same folder, flushed, renamed), so
    // it holds the old store or the new one, never a part. False with `error` when it cannot.
    static bool writeFile(const QString& path, const StoreSnapshot& snapshot, QString* error);

    static constexpr int formatVersion = 1;
};

}  // namespace platform::objectstore
