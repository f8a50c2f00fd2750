/*
 * Pins the XML store format to a recorded file in both directions. Serializing a hand-built
 * snapshot must give the file's exact bytes. Parsing those bytes must give back the same objects,
 * which in turn serialize to the same bytes. The snapshot mixes unset values, empty strings,
 * integer limits, dates before 1970, and text with markup and characters XML cannot hold, so the
 * escaping of both reader and writer is covered.
 */
#include "StoreFiles.h"
#include "TestModel.h"
#include "XmlStoreReader.h"
#include "XmlStoreWriter.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

// The store file as it was first written, kept in the source tree (defined in a source the build makes).
extern const char* const recordedStoreFile;

namespace platform::objectstore::testing {
namespace {

// These helpers fix each value's QVariant type: described() compares type names, so a value stored
// as int and read back as 64-bit would fail.
QVariant date(qint64 milliseconds) { return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC); }
QVariant int32(int value) { return value; }
QVariant int64(qint64 value) { return value; }

// Every kind of value the file carries, at its edges, in two tables with relations.
StoreSnapshot recordedSnapshot(const ObjectModel& model) {
    const EntityDescription* item = model.entity(u"item");
    const EntityDescription* list = model.entity(u"list");
    const QString markup = QStringLiteral("]]> <![CDATA[ & &amp; \"'\\");
    const QString wide = QString::fromUtf8("\xc3\x9cn\xc3\xaf""c\xc3\xb8""d\xc3\xa9 \xe6\x98\xa0\xe7\x94\xbb \xf0\x9f\x8e\xac");
    // The identifier holds XML-special characters, and 42 is the expected nextNumber; the objects
    // are added below.
    StoreSnapshot snapshot{QStringLiteral("store <&\"> 1"), 42, {}};
    // Lists: uniqueId, title, isFolder, index; parent, children (derived), items.
    snapshot.objects.push_back({list, 3, {QStringLiteral("L3"), QStringLiteral("Trips"), true, int32(0)}, {{}, {}, {7, 5}}});
    snapshot.objects.push_back({list, 4, {QStringLiteral("L4"), markup, false, int32(std::numeric_limits<int>::min())}, {{3}, {}, {}}});
    // Object 9 has an empty but set title beside three unset values: QVariant(QString()) is valid,
    // so described() tells it apart from unset.
    snapshot.objects.push_back({list, 9, {QVariant(), QString(), QVariant(), QVariant()}, {{}, {}, {5}}});
    // Items: uniqueId, title, size, seconds, hasImage, added; lists (derived).
    snapshot.objects.push_back({item, 5, {QStringLiteral("I5"), awkwardTitle(), int64(std::numeric_limits<qint64>::max()),
                                          int32(std::numeric_limits<int>::max()), true, date(1704164645678)}, {{}}});
    snapshot.objects.push_back({item, 7, {QStringLiteral("I7"), wide + QChar(static_cast<char16_t>(0xFFFE)) + QStringLiteral("\r\n\t"),
                                          int64(std::numeric_limits<qint64>::min()), int32(-1), false, date(-86400001)}, {{}}});
    // hasImage is left unset while the other fields sit at zero and the epoch.
    snapshot.objects.push_back({item, 8, {QStringLiteral("I8"), QString(), int64(0), int32(0), QVariant(), date(0)}, {{}}});
    return snapshot;
}

QString described(const QVariant& value) {
    return value.isValid() ? QStringLiteral("%1 %2").arg(QString::fromLatin1(value.metaType().name()), value.toString()) : QStringLiteral("unset");
}

// Objects are matched by number, so the reader may return them in any order; the counts are
// asserted first so the attribute loop stays in range.
void expectSameObjects(const StoreSnapshot& read, const StoreSnapshot& expected) {
    EXPECT_EQ(read.storeIdentifier, expected.storeIdentifier);
    EXPECT_EQ(read.nextNumber, expected.nextNumber);
    ASSERT_EQ(read.objects.size(), expected.objects.size());
    for (const StoredObject& wanted : expected.objects) {
        auto found = std::find_if(read.objects.begin(), read.objects.end(), [&](const StoredObject& o) { return o.number == wanted.number; });
        ASSERT_NE(found, read.objects.end()) << "object " << wanted.number;
        EXPECT_EQ(found->entity, wanted.entity) << "object " << wanted.number;
        ASSERT_EQ(found->attributes.size(), wanted.attributes.size());
        for (std::size_t i = 0; i < wanted.attributes.size(); ++i)
            EXPECT_EQ(described(found->attributes[i]), described(wanted.attributes[i])) << "object " << wanted.number << " attribute " << i;
        EXPECT_EQ(found->relations, wanted.relations) << "object " << wanted.number;
    }
}

TEST(StoreFormatTest, WriterGivesTheRecordedBytes) {
    auto model = makeTestModel();
    EXPECT_EQ(XmlStoreWriter::serialize(recordedSnapshot(*model)), fileBytes(QString::fromUtf8(recordedStoreFile)));
}

TEST(StoreFormatTest, ReaderTakesTheRecordedBytesBackToTheSameObjects) {
    auto model = makeTestModel();
    const QByteArray bytes = fileBytes(QString::fromUtf8(recordedStoreFile));
    QString error;
    std::optional<StoreSnapshot> read = XmlStoreReader::parse(bytes, *model, &error);
    ASSERT_TRUE(read) << error.toStdString();
    expectSameObjects(*read, recordedSnapshot(*model));
    // Writing what was read must reproduce the file byte for byte.
    EXPECT_EQ(XmlStoreWriter::serialize(*read), bytes);
}

}  // namespace
}  // namespace platform::objectstore::testing
