/*
 * Keeps one XML store file in step with an object model. addXmlStore opens or creates the file and
 * holds its contents until takeLoadedContents hands them over. save writes a snapshot back under
 * the identifier of the opened store. After a failed open, save refuses and gives the open's error
 * in its message.
 */
#include "StoreCoordinator.h"

#include "XmlStoreReader.h"
#include "XmlStoreWriter.h"

#include <QFileInfo>
#include <QUuid>

namespace platform::objectstore {

StoreCoordinator::StoreCoordinator(std::shared_ptr<const ObjectModel> model) : model_(std::move(model)) {}

bool StoreCoordinator::addXmlStore(const QString& path, QString* error) {
    path_ = path;
    // Cleared first, so a failed open leaves no store to save to.
    hasStore_ = false;
    QString problem;
    // A dangling symbolic link counts as present: it is read (and fails), never written through.
    bool missing = !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
    if (missing ? createEmptyStore(&problem) : readStore(&problem)) {
        storeIdentifier_ = loaded_.storeIdentifier;
        hasStore_ = true;
        openError_.clear();
        return true;
    }
    openError_ = problem;
    if (error) *error = problem;
    return false;
}

bool StoreCoordinator::readStore(QString* error) {
    std::optional<StoreSnapshot> snapshot = XmlStoreReader::readFile(path_, *model_, error);
    if (snapshot) loaded_ = std::move(*snapshot);
    return snapshot.has_value();
}

bool StoreCoordinator::createEmptyStore(QString* error) {
    // A new store gets a fresh identifier and is written at once, so the file exists after a
    // successful open.
    loaded_ = StoreSnapshot{QUuid::createUuid().toString(QUuid::WithoutBraces), 1, {}};
    return XmlStoreWriter::writeFile(path_, loaded_, error);
}

StoreSnapshot StoreCoordinator::takeLoadedContents() {
    StoreSnapshot contents = std::move(loaded_);
    // Reset, so a second call returns an empty snapshot.
    loaded_ = StoreSnapshot{};
    return contents;
}

bool StoreCoordinator::save(StoreSnapshot& snapshot, QString* error) {
    if (!hasStore_) {
        if (error) {
            *error = path_.isEmpty() ? QStringLiteral("There is no store to save to.")
                                     : QStringLiteral("Changes cannot be saved, and \"%1\" is left as it is: %2").arg(path_, openError_);
        }
        return false;
    }
    // The identifier of the opened store replaces whatever the snapshot carries.
    snapshot.storeIdentifier = storeIdentifier_;
    return XmlStoreWriter::writeFile(path_, snapshot, error);
}

}  // namespace platform::objectstore
