/*
 * Test helpers that read and write whole files under gtest checks, and open a ScratchStore's XML
 * file through a fresh coordinator on the test model on each call.
 */
#include "StoreFiles.h"

#include "TestModel.h"

#include <QFile>

#include <gtest/gtest.h>

namespace platform::objectstore::testing {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void; after a failed open the read yields no bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

std::shared_ptr<StoreCoordinator> ScratchStore::open(QString* error) const {
    auto coordinator = std::make_shared<StoreCoordinator>(makeTestModel());
    // A failed addXmlStore leaves the coordinator without a store and is reported only through
    // `error`.
    coordinator->addXmlStore(path(), error);
    return coordinator;
}

std::unique_ptr<ObjectContext> ScratchStore::openContext() const {
    QString error;
    auto coordinator = open(&error);
    EXPECT_TRUE(coordinator->hasStore()) << error.toStdString();
    return std::make_unique<ObjectContext>(coordinator);
}

}  // namespace platform::objectstore::testing
