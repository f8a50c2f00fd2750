/*
 * Exercises the XML store file end to end. A separate peer process writes and dumps stores, so
 * what one side sees can only have come through the file. A file-size limit makes a save fail
 * part-way through. Malformed files must be reported with their path and a reason, and must never
 * be overwritten. Texts that XML cannot carry directly must survive a save and a reload.
 * ScratchStore gives each test a fresh store path, and describeContents turns a context's contents
 * into text that can be compared across processes.
 */
#include "CommandResult.h"
#include "ProgramSearch.h"
#include "StoreFiles.h"
#include "TestModel.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

// Where the build put the object store test peer program (defined in a source the build makes).
extern const char* const objectStoreTestPeer;

namespace platform::objectstore::testing {
namespace {

using platform::testpeers::CommandResult;
using platform::testpeers::findProgram;
using platform::testpeers::runCommand;

// Builds argv with the peer program first, converts each argument with toStdString, and returns
// the exit status and output that runCommand collects.
CommandResult runPeer(const QStringList& arguments) {
    std::vector<std::string> command{objectStoreTestPeer};
    for (const QString& argument : arguments) command.push_back(argument.toStdString());
    return runCommand(command);
}

// The coordinator here has no store added, so the expected text comes only from fillSampleContents
// in memory.
QString sampleDescription() {
    ObjectContext context(std::make_shared<StoreCoordinator>(makeTestModel()));
    fillSampleContents(context);
    return describeContents(context);
}

TEST(StoreFileTest, ContentsWrittenByOneProcessAreReadByAnother) {
    ScratchStore store;
    CommandResult written = runPeer({QStringLiteral("write"), store.path()});
    ASSERT_EQ(written.exitStatus, 0) << written.output;

    auto context = store.openContext();
    EXPECT_EQ(describeContents(*context), sampleDescription());

    // And back: changes made here reach the other process.
    auto items = context->fetch({QStringLiteral("item"), Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("00000001"))});
    ASSERT_EQ(items.size(), 1u);
    auto road = context->fetch({QStringLiteral("list"), Predicate::equal(QStringLiteral("title"), QStringLiteral("Road"))});
    ASSERT_EQ(road.size(), 1u);
    items[0]->setValue(u"size", Q_INT64_C(5000000000));
    // Together with the next steps this covers each kind of change: a many-to-many link removed, a
    // to-one link cleared, an object deleted, and a new object inserted with a link.
    items[0]->removeRelatedObject(u"lists", road[0]);
    road[0]->setRelatedObject(u"parent", nullptr);
    context->deleteObject(context->fetch({QStringLiteral("item"), Predicate::equal(QStringLiteral("uniqueId"), QStringLiteral("00000003"))}).at(0));
    ObjectRef added = context->insertObject(u"item");
    added->setValue(u"uniqueId", QStringLiteral("00000004"));
    added->addRelatedObject(u"lists", road[0]);
    QString error;
    ASSERT_TRUE(context->save(&error)) << error.toStdString();

    CommandResult dumped = runPeer({QStringLiteral("dump"), store.path()});
    ASSERT_EQ(dumped.exitStatus, 0) << dumped.output;
    EXPECT_EQ(QString::fromStdString(dumped.output), describeContents(*context));
    EXPECT_NE(dumped.output.find("size=qlonglong:5000000000"), std::string::npos) << dumped.output;
}

TEST(StoreFileTest, SaveFailingPartWayThroughLeavesTheOldStoreAndNoTemporaryFile) {
    ScratchStore store;
    ASSERT_EQ(runPeer({QStringLiteral("write"), store.path()}).exitStatus, 0);
    const QByteArray before = fileBytes(store.path());

    // The new store is far larger than the limit, the old one smaller: the writes start,
    // then fail.
    CommandResult limited = runPeer({QStringLiteral("save-limited"), store.path(), QString::number(before.size() + 8192)});

    // Exit status 3 is the peer's code for a failed save only, while setup failures exit 1. The
    // limit is the old file's size plus 8192 bytes: the old store fits, but 2000 filler items do
    // not. Because the peer ignores SIGXFSZ, the write fails with EFBIG and the error carries the
    // text "File too large".
    EXPECT_EQ(limited.exitStatus, 3) << limited.output;
    EXPECT_NE(limited.output.find("could not be written"), std::string::npos) << limited.output;
    EXPECT_NE(limited.output.find("File too large"), std::string::npos) << limited.output;
    EXPECT_EQ(fileBytes(store.path()), before);
    // Hidden files are listed too, so a leftover temporary file would show even if its name starts
    // with a dot.
    EXPECT_EQ(QDir(store.folder()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("Store.xml")});
}

// One malformed file: its bytes are written verbatim, and reason must appear inside the error that
// opening reports.
struct UnreadableStore {
    const char* name;
    QByteArray bytes;
    const char* reason;  // part of the error
};

void PrintTo(const UnreadableStore& store, std::ostream* out) { *out << store.name; }

const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<objectstore format=\"1\" storeIdentifier=\"s\" nextNumber=\"9\">\n";

// Fields are tab-separated and records newline-terminated, in the order the keys attribute names
// them.
QByteArray table(const char* entity, const char* keys, const char* records) {
    return QByteArray("<entity name=\"") + entity + "\" keys=\"" + keys + "\">\n" + records + "</entity>\n";
}

QByteArray store(const QByteArray& tables) { return header + tables + "</objectstore>\n"; }

class UnreadableStoreTest : public ::testing::TestWithParam<UnreadableStore> {};

TEST_P(UnreadableStoreTest, IsReportedAndNeverOverwritten) {
    ScratchStore store;
    writeFileBytes(store.path(), GetParam().bytes);

    QString openError;
    // open still returns a coordinator when the file is unreadable, but without a store, so the
    // context below works on nothing.
    auto coordinator = store.open(&openError);
    EXPECT_FALSE(coordinator->hasStore());
    EXPECT_TRUE(openError.contains(store.path())) << openError.toStdString();
    EXPECT_TRUE(openError.contains(QLatin1String(GetParam().reason))) << openError.toStdString();

    ObjectContext context(coordinator);
    // After the failed open, fetching finds nothing and saving fails with the path. The unsaved
    // change stays pending, and the file keeps its original bytes.
    EXPECT_TRUE(context.fetch({QStringLiteral("item")}).empty());
    context.insertObject(u"item")->setValue(u"title", QStringLiteral("new"));
    QString saveError;
    EXPECT_FALSE(context.save(&saveError));
    EXPECT_TRUE(saveError.contains(store.path())) << saveError.toStdString();
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(fileBytes(store.path()), GetParam().bytes);
}

// 2147483648 is 2^31, one past the largest 32-bit int, so seconds is refused as the wrong type. In
// "two parents" the parent field holds the space-separated numbers 1 and 2, which a to-one
// relation cannot take.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableStoreTest,
    ::testing::Values(
        UnreadableStore{"empty", "", "line 1: this is not an object store"},
        UnreadableStore{"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), "line 1: this is not an object store"},
        UnreadableStore{"truncated", header + "<entity name=\"item\" keys=\"_id title\">\n1\tcut", "line 4: the store ends early"},
        UnreadableStore{"other root", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>", "not an object store"},
        UnreadableStore{"newer format", "<objectstore format=\"2\" storeIdentifier=\"s\" nextNumber=\"1\"/>", "unknown store format \"2\""},
        UnreadableStore{"unknown element", store("<movie/>"), "unknown element \"movie\""},
        UnreadableStore{"unknown entity", store(table("movie", "_id", "1\n")), "unknown entity \"movie\""},
        UnreadableStore{"unknown key", store(table("item", "_id rating", "1\t5\n")), "item has no stored key \"rating\""},
        UnreadableStore{"derived side stored", store(table("list", "_id children", "1\t2\n")), "list has no stored key \"children\""},
        UnreadableStore{"no numbers", store(table("item", "title", "a\n")), "the item table needs one \"_id\" key"},
        UnreadableStore{"field count", store(table("item", "_id title", "1\ta\n2\tb\tc\n")), "item record 2: 3 fields where the keys name 2"},
        UnreadableStore{"value of the wrong type", store(table("item", "_id seconds", "1\t12x\n")), "item record 1: seconds has a value of the wrong type"},
        UnreadableStore{"32-bit overflow", store(table("item", "_id seconds", "1\t2147483648\n")), "seconds has a value of the wrong type"},
        UnreadableStore{"number used twice", store(table("item", "_id", "1\n") + table("list", "_id", "1\n")), "object number 1 is used twice"},
        UnreadableStore{"relation to nothing", store(table("list", "_id items", "1\t7\n")), "object 1 relates to object 7, which is no item"},
        UnreadableStore{"relation to the wrong entity", store(table("item", "_id", "1\n") + table("list", "_id parent", "2\t1\n")), "relates to object 1, which is no list"},
        UnreadableStore{"two parents", store(table("list", "_id parent", "1\t\n2\t\n3\t1 2\n")), "list record 3: parent holds more than one object"},
        UnreadableStore{"bad escape", store(table("item", "_id title", "1\ta\\q\n")), "item record 1: title is not properly escaped"},
        UnreadableStore{"document type", "<?xml version=\"1.0\"?><!DOCTYPE objectstore [<!ENTITY e \"x\">]><objectstore format=\"1\" storeIdentifier=\"s\" nextNumber=\"1\"/>", "no document type declaration"},
        UnreadableStore{"comment", store("<!-- edited by hand -->"), "comments"},
        UnreadableStore{"element inside a table", store(table("item", "_id", "<b/>")), "a table holds only text"},
        UnreadableStore{"content after the store", store("") + "<objectstore/>", "line 4: content after the store"},
        UnreadableStore{"not UTF-8", store(table("item", "_id title", "1\t\xff\xfe\n")), "a table that is not UTF-8 text"},
        UnreadableStore{"unknown reference", store(table("item", "_id title", "1\t&nbsp;\n")), "item record 1: title holds a malformed reference"},
        UnreadableStore{"reference to a control character", store(table("item", "_id title", "1\t&#1;\n")), "item record 1: title holds a malformed reference"},
        UnreadableStore{"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><objectstore format=\"1\" storeIdentifier=\"s\" nextNumber=\"1\"/>", "written in UTF-8"}),
    [](const ::testing::TestParamInfo<UnreadableStore>& info) {
        // gtest test names may hold only letters, digits and underscores, so "32-bit overflow"
        // becomes "32_bit_overflow".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// Opening a path with no file creates it. The equal storeIdentifier after reopening shows that the
// identifier was written to the new file, not only kept in memory.
TEST(StoreFileTest, MissingStoreIsCreatedEmptyAndReadsBack) {
    ScratchStore store;
    auto context = store.openContext();
    EXPECT_TRUE(QFileInfo::exists(store.path()));
    EXPECT_FALSE(context->hasChanges());

    auto reopened = store.openContext();
    EXPECT_EQ(reopened->storeIdentifier(), context->storeIdentifier());
    EXPECT_TRUE(reopened->fetch({QStringLiteral("list")}).empty());
}

struct Text {
    const char* name;
    QString text;
};

void PrintTo(const Text& text, std::ostream* out) { *out << text.name; }

class UncarriableTextTest : public ::testing::TestWithParam<Text> {};

TEST_P(UncarriableTextTest, SurvivesSaveAndReload) {
    ScratchStore store;
    {
        // The first context lives only in this block, so it is gone before the store is opened
        // again.
        auto context = store.openContext();
        context->insertObject(u"item")->setValue(u"title", GetParam().text);
        QString error;
        ASSERT_TRUE(context->save(&error)) << error.toStdString();
    }
    auto reloaded = store.openContext();
    auto items = reloaded->fetch({QStringLiteral("item")});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->stringValue(u"title"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UncarriableTextTest,
    ::testing::Values(Text{"Awkward", awkwardTitle()}, Text{"Nul", QString(QChar(u'\0'))}, Text{"Controls", QStringLiteral("\x01\x1f")},
                      Text{"LowSurrogateFirst", QString(QChar(static_cast<char16_t>(0xDC00))) + QStringLiteral("low first")},
                      Text{"SurrogatePair", QStringLiteral("pair ") + QString::fromUtf16(u"\U0001F3AC") + QStringLiteral(" kept")},
                      Text{"EscapeLookalike", QStringLiteral("\\u0041 stays literal")},
                      Text{"Whitespace", QStringLiteral("  spaces\r\n\ttabs  ")},
                      Text{"MarkupCharacters", QStringLiteral("]]> <![CDATA[ & &amp; \"'")},
                      Text{"Noncharacter", QString(QChar(static_cast<char16_t>(0xFFFE)))}, Text{"Empty", QString()}),
    [](const ::testing::TestParamInfo<Text>& info) { return std::string(info.param.name); });

// xmllint with --noout prints nothing and exits 0 for a well-formed file; the test is skipped
// where xmllint is absent.
TEST(StoreFileTest, SavedStoreIsWellFormedXml) {
    auto xmllint = findProgram("xmllint");
    if (!xmllint) GTEST_SKIP() << "xmllint is not installed";
    ScratchStore store;
    ASSERT_EQ(runPeer({QStringLiteral("write"), store.path()}).exitStatus, 0);

    CommandResult lint = runCommand({xmllint->string(), "--noout", store.path().toStdString()});
    EXPECT_EQ(lint.exitStatus, 0) << lint.output;
    EXPECT_EQ(lint.output, "");
    // The sample contents hold a title with a bell and a tab. Their escaped forms in the raw bytes
    // show that the escaping reached the file, not just the round trip.
    EXPECT_TRUE(fileBytes(store.path()).contains("Bell\\u0007, tab\\u0009")) << "the awkward title was not escaped";
}

}  // namespace
}  // namespace platform::objectstore::testing
