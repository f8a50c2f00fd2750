#pragma once

#include "ObjectContext.h"
#include "ObjectModel.h"
#include "StoreCoordinator.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QObject;

namespace cinebrook {

class AlertPresenter;
class LastStateKeeper;

// Owner of the catalogue's store: the model, the coordinator with the XML store
// "Cinebrook.xml" in the store folder, and the program's one object context, each made on
// first request. Saves on the save command and in the quit sequence, never otherwise.
// Main thread only.
class Cinebrook_AppDelegate {
public:
    enum class TerminateReply { TerminateNow, TerminateCancel };

    // The first delegate registers the preference defaults (setupDefaults).
    explicit Cinebrook_AppDelegate(AlertPresenter& alerts);
    ~Cinebrook_AppDelegate();
    Cinebrook_AppDelegate(const Cinebrook_AppDelegate&) = delete;
    Cinebrook_AppDelegate& operator=(const Cinebrook_AppDelegate&) = delete;

    // Registers the preference defaults with the "Cinebrook" domain; writes nothing.
    static void setupDefaults();

    // Outlets.
    void setMainWindow(QObject* window) { mainWindow_ = window; }
    QObject* mainWindow() const { return mainWindow_; }
    void setOlvPlaylist(LastStateKeeper* playlistTree) { olvPlaylist_ = playlistTree; }

    QString applicationSupportFolder() const;
    std::shared_ptr<const platform::objectstore::ObjectModel> managedObjectModel();
    // Opens the store on first call (creating its folder when missing); a store that cannot
    // be opened is shown as an error and the coordinator stays, without a store.
    std::shared_ptr<platform::objectstore::StoreCoordinator> persistentStoreCoordinator();
    platform::objectstore::ObjectContext* managedObjectContext();
    // Undo and redo of the main window act on the catalogue's context.
    platform::objectstore::ObjectContext* windowWillReturnUndoManager();

    // The save command: true when saved; a failure is shown and the changes stay.
    bool saveAction();
    // The quit sequence: the playlist tree keeps its state, pending edits are committed,
    // changes are saved, and when saving fails the user decides.
    TerminateReply applicationShouldTerminate();

    // The standard error presentation; true would mean the user resolved the error, which
    // our errors never offer.
    bool presentError(const QString& description);

    // Runs after every save that succeeded (the command's and the quit's), in the order added:
    // what must wait until the store holds a change (deleting the files of removed items).
    // The token removes it again.
    int addDidSaveHandler(std::function<void()> handler);
    void removeDidSaveHandler(int token) { didSaveHandlers_.erase(token); }

private:
    AlertPresenter& alerts_;
    QObject* mainWindow_ = nullptr;
    LastStateKeeper* olvPlaylist_ = nullptr;
    std::shared_ptr<const platform::objectstore::ObjectModel> managedObjectModel_;
    std::shared_ptr<platform::objectstore::StoreCoordinator> persistentStoreCoordinator_;
    std::unique_ptr<platform::objectstore::ObjectContext> managedObjectContext_;
    std::map<int, std::function<void()>> didSaveHandlers_;
    int nextDidSaveToken_ = 1;

    bool saveContext(QString* error);
};

}  // namespace cinebrook
