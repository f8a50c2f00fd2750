#pragma once

#include "ObjectContext.h"
#include "ScratchFolder.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::objectstore::testing {

QByteArray fileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// A store file in a scratch folder of its own, opened as often as a test likes.
class ScratchStore {
public:
    QString folder() const { return QString::fromStdString(scratch_.path().string()); }
    QString path() const { return folder() + QStringLiteral("/Store.xml"); }

    // A coordinator on the file with the test model; `error` gets why it has no store.
    std::shared_ptr<StoreCoordinator> open(QString* error = nullptr) const;
    std::unique_ptr<ObjectContext> openContext() const;

private:
    platform::testpeers::ScratchFolder scratch_;
};

}  // namespace platform::objectstore::testing
