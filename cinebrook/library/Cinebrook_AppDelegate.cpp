/*
 * Builds the library's model, store coordinator and object context lazily, each on first request,
 * with the coordinator backed by an XML file in the support folder. Saving goes through the
 * context and then runs every handler registered with addDidSaveHandler. Quitting stores the
 * playlist's last state, commits pending edits and saves, and asks through the alert presenter
 * whether to quit when saving fails. Errors are shown as stop alerts through the same presenter.
 */
#include "Cinebrook_AppDelegate.h"

#include "AlertPresenter.h"
#include "Defaults.h"
#include "LastStateKeeper.h"
#include "LibraryObjectModel.h"
#include "PreferenceDefaults.h"
#include "UserDefaultsExtension.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace cinebrook {

using platform::objectstore::ObjectContext;
using platform::objectstore::ObjectModel;
using platform::objectstore::StoreCoordinator;

Cinebrook_AppDelegate::Cinebrook_AppDelegate(AlertPresenter& alerts) : alerts_(alerts) {
    // Static, so the defaults are registered once per process however many delegates are made.
    static std::once_flag defaultsRegistered;
    std::call_once(defaultsRegistered, &Cinebrook_AppDelegate::setupDefaults);
}

// The context goes first, then the coordinator, then the model.
Cinebrook_AppDelegate::~Cinebrook_AppDelegate() {
    managedObjectContext_.reset();
    persistentStoreCoordinator_.reset();
    managedObjectModel_.reset();
}

void Cinebrook_AppDelegate::setupDefaults() {
    userDefaultsExtension_::preferences().registerDefaults(registeredPreferenceDefaults());
}

QString Cinebrook_AppDelegate::applicationSupportFolder() const { return userDefaultsExtension_::getAppSupportFolderPath(); }

std::shared_ptr<const ObjectModel> Cinebrook_AppDelegate::managedObjectModel() {
    // The model is made once and shared: the coordinator below is built from this same instance.
    if (!managedObjectModel_) managedObjectModel_ = makeLibraryObjectModel();
    return managedObjectModel_;
}

std::shared_ptr<StoreCoordinator> Cinebrook_AppDelegate::persistentStoreCoordinator() {
    if (persistentStoreCoordinator_) return persistentStoreCoordinator_;
    const QString folder = applicationSupportFolder();
    // A folder that cannot be made shows up as the store's own error just below.
    if (!QFileInfo::exists(folder)) QDir().mkpath(folder);
    persistentStoreCoordinator_ = std::make_shared<StoreCoordinator>(managedObjectModel());
    QString error;
    // A store that cannot be added is reported, but the coordinator is still kept and returned, so
    // later calls do not try again.
    if (!persistentStoreCoordinator_->addXmlStore(QDir(folder).filePath(QStringLiteral("Cinebrook.xml")), &error))
        presentError(error);
    return persistentStoreCoordinator_;
}

ObjectContext* Cinebrook_AppDelegate::managedObjectContext() {
    if (!managedObjectContext_) {
        if (auto coordinator = persistentStoreCoordinator()) managedObjectContext_ = std::make_unique<ObjectContext>(coordinator);
    }
    return managedObjectContext_.get();
}

ObjectContext* Cinebrook_AppDelegate::windowWillReturnUndoManager() { return managedObjectContext(); }

int Cinebrook_AppDelegate::addDidSaveHandler(std::function<void()> handler) {
    // Each call takes the next token, so two handlers never share one.
    didSaveHandlers_.emplace(nextDidSaveToken_, std::move(handler));
    return nextDidSaveToken_++;
}

bool Cinebrook_AppDelegate::saveContext(QString* error) {
    // Uses managedObjectContext_ directly without creating it, so callers must make sure the
    // context exists; the handlers run only after a successful save.
    if (!managedObjectContext_->save(error)) return false;
    for (const auto& [token, handler] : didSaveHandlers_) handler();
    return true;
}

bool Cinebrook_AppDelegate::saveAction() {
    QString error;
    if (managedObjectContext() && saveContext(&error)) return true;
    presentError(error);
    return false;
}

Cinebrook_AppDelegate::TerminateReply Cinebrook_AppDelegate::applicationShouldTerminate() {
    // Stored first, so the playlist's state is kept even when quitting is cancelled below.
    if (olvPlaylist_) olvPlaylist_->storeLastState();
    if (!managedObjectContext_) return TerminateReply::TerminateNow;
    if (!managedObjectContext_->commitEditing()) return TerminateReply::TerminateCancel;
    if (!managedObjectContext_->hasChanges()) return TerminateReply::TerminateNow;
    QString error;
    if (saveContext(&error)) return TerminateReply::TerminateNow;
    if (presentError(error)) return TerminateReply::TerminateCancel;
    // A second question follows the error alert: only the first button, "Quit anyway", lets the
    // program quit.
    const int answer = alerts_.runModal({QStringLiteral("Could not save changes while quitting. Quit anyway?"), QString(),
                                         {QStringLiteral("Quit anyway"), QStringLiteral("Cancel")}, QString()});
    return answer == firstButtonAnswer ? TerminateReply::TerminateNow : TerminateReply::TerminateCancel;
}

bool Cinebrook_AppDelegate::presentError(const QString& description) {
    // Answers false whichever button closes the alert.
    alerts_.runModal({description, QString(), {QStringLiteral("OK")}, QStringLiteral("icon_stop")});
    return false;
}

}  // namespace cinebrook
