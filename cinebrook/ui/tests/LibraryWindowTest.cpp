/*
 * Builds the real main interface for each test and gives its subclasses helpers to make library
 * records, either through a true import of copied clips or straight in the store, and to select
 * records in the file list. Items handed to the player are recorded in `played_` instead of being
 * played.
 */
#include "LibraryWindowTest.h"

#include "RecordKeys.h"
#include "TestMovies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace cinebrook::testing {

void LibraryWindowTest::SetUp() {
    FreshUserTest::SetUp();
    interface_ = std::make_unique<MainInterface>(alerts_);
    // Only the record is kept; the play, open and front flags are dropped.
    interface_->viewMain().setPlayerHandOff([this](const ObjectRef& record, bool, bool, bool) { played_.push_back(record); });
}

// The interface is destroyed here, before the scratch folder and the alert presenter it was built
// with.
void LibraryWindowTest::TearDown() { interface_.reset(); }

QString LibraryWindowTest::scratchPath(const QString& relativePath) const {
    const QString base = QString::fromStdString(scratch_.path().string());
    // An empty relative path answers the scratch folder itself.
    return relativePath.isEmpty() ? base : base + QLatin1Char('/') + relativePath;
}

QString LibraryWindowTest::copyMovie(const QString& relativePath) {
    const QString path = scratchPath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // `QFile::copy` does not overwrite an existing file, so copying twice to the same path fails
    // the expectation.
    EXPECT_TRUE(QFile::copy(QString::fromStdString(testMovie("half-second.mp4").string()), path)) << path.toStdString();
    return path;
}

std::vector<LibraryWindowTest::ObjectRef> LibraryWindowTest::importMovies(const QStringList& relativePaths) {
    QStringList paths;
    for (const QString& relative : relativePaths) paths.append(copyMovie(relative));
    interface_->viewMain().importItemWithFilePaths(paths);
    std::vector<ObjectRef> records;
    // Records are collected path by path, which keeps the order of `relativePaths`; a path held by
    // two records would add both and fail the count check below.
    for (const QString& path : paths)
        for (const ObjectRef& record : filelist().arrangedObjects())
            if (record->stringValue(recordKeys::filePath) == path) records.push_back(record);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(paths.size()));
    return records;
}

LibraryWindowTest::ObjectRef LibraryWindowTest::insertItem(const QString& title, const QString& filePath, int labelColorNo) {
    platform::objectstore::ObjectContext& context = *interface_->appDelegate().managedObjectContext();
    ObjectRef item = context.insertObject(recordKeys::filelist);
    // Identifiers start at 00001001 and count up, so the first inserted item gets "00001001" and
    // the second "00001002".
    item->setValue(recordKeys::uniqueId, QStringLiteral("%1").arg(++insertedItems_ + 1000, 8, 10, QLatin1Char('0')));
    item->setValue(recordKeys::title, title);
    item->setValue(recordKeys::filePath, filePath);
    // A colour of 0 is not written, so the record keeps the store's default value.
    if (labelColorNo != 0) item->setValue(recordKeys::labelColorNo, labelColorNo);
    return item;
}

void LibraryWindowTest::select(const std::vector<ObjectRef>& records) {
    // Newly inserted records reach the arranged objects only after pending changes are processed,
    // and a record that is not arranged cannot be selected.
    interface_->appDelegate().managedObjectContext()->processPendingChanges();
    filelist().setSelectedObjects(records);
    // A smaller selection means some record was not arranged, for example one hidden by the
    // current filter.
    EXPECT_EQ(filelist().selectedObjects().size(), records.size());
}

}  // namespace cinebrook::testing
