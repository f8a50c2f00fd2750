#pragma once

#include "ObjectModel.h"
#include "StoreSnapshot.h"

#include <QString>

#include <memory>

namespace platform::objectstore {

// Joins a model to its one store file. A file that cannot be read as a store is reported and
// never written: the coordinator then has no store, and saving fails with the reason while
// the file stays as it is.
class StoreCoordinator {
public:
    explicit StoreCoordinator(std::shared_ptr<const ObjectModel> model);
    StoreCoordinator(const StoreCoordinator&) = delete;
    StoreCoordinator& operator=(const StoreCoordinator&) = delete;

    const ObjectModel& model() const { return *model_; }
    const std::shared_ptr<const ObjectModel>& sharedModel() const { return model_; }

    // Reads the XML store at `path`, first making an empty one there when no file exists
    // (the folder must exist). False with `error` when that fails.
    bool addXmlStore(const QString& path, QString* error = nullptr);
    bool hasStore() const { return hasStore_; }
    const QString& storePath() const { return path_; }

    // The store's contents as read, handed over once (to the context).
    StoreSnapshot takeLoadedContents();

    // Replaces the store file with `snapshot` atomically; the store keeps its identifier
    // (written into `snapshot`).
    bool save(StoreSnapshot& snapshot, QString* error);

private:
    bool readStore(QString* error);
    bool createEmptyStore(QString* error);

    std::shared_ptr<const ObjectModel> model_;
    QString path_;
    QString storeIdentifier_;
    QString openError_;
    bool hasStore_ = false;
    StoreSnapshot loaded_;
};

}  // namespace platform::objectstore
