#pragma once

#include "CatalogueTestSupport.h"
#include "MainInterface.h"
#include "ScratchFolder.h"
#include "ScriptedAlertPresenter.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace cinebrook::testing {

// The library window as the program makes it, for a fresh user, with alerts from a script and
// the items handed to the player recorded.
class LibraryWindowTest : public FreshUserTest {
protected:
    using ObjectRef = platform::objectstore::ObjectRef;

    void SetUp() override;
    void TearDown() override;

    MainInterface& interface() { return *interface_; }
    ArrayController& filelist() { return interface_->filelistArrayController(); }
    // A copy of the half-second fixture clip at the path below the scratch folder ("one/a.mp4").
    QString copyMovie(const QString& relativePath);
    // Imports the files and answers their records in the order of the paths.
    std::vector<ObjectRef> importMovies(const QStringList& relativePaths);
    // A record made directly in the store, for libraries too large to import in a test.
    ObjectRef insertItem(const QString& title, const QString& filePath, int labelColorNo = 0);
    void select(const std::vector<ObjectRef>& records);
    QString scratchPath(const QString& relativePath = QString()) const;

    platform::testpeers::ScratchFolder scratch_;
    ScriptedAlertPresenter alerts_;
    std::unique_ptr<MainInterface> interface_;
    std::vector<ObjectRef> played_;
    int insertedItems_ = 0;
};

}  // namespace cinebrook::testing
