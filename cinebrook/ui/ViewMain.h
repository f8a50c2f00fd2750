#pragma once

#include "ManagedObject.h"
#include "Predicate.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cinebrook {

class AlertPresenter;
class ArrayController;
class FileItemManager;
class MainWindow;
class PreferenceObserver;
class TBArrayController;

// The controller of the library window. It owns the browsing state (the search field's text
// and predicate, the chosen playlist node and its predicate), sets their AND as the filter
// of the shared item controller, switches between table and grid, keeps the preview of the
// selected item current and carries out the window's commands on the selected items. It
// restores the window's frame and split positions at set-up and saves them when the window
// closes. Main thread only.
class ViewMain : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;
    using Predicate = platform::objectstore::Predicate;
    using OptionalPredicate = std::optional<Predicate>;
    // Plays or shows a record in the player window.
    using PlayerHandOff = std::function<void(const ObjectRef& record, bool isPlay, bool isOpen, bool isFront)>;
    // Whether the playlist tree is displayed.
    using PlaylistDisplayQuery = std::function<bool()>;
    // Receives what the preview shows: the image (null for none), whether the movie file
    // exists, and the item's identifier ("" for none).
    using PreviewSink = std::function<void(const QIcon& image, bool isExist, const QString& uniqueId)>;

    static constexpr int createThumbsAlertMaxCount = 50;  // more selected items: ask first
    // Making thumbnails for more than createThumbsAlertMaxCount items takes a while: asks
    // whether to go on. True to go on.
    static bool confirmCreateThumbsImage(AlertPresenter& alerts, const void* sender, int count);

    ViewMain(MainWindow& mainWindow, ArrayController& filelistArrayController, TBArrayController& tbArrayController,
             FileItemManager& fileItemManager, AlertPresenter& alerts, QObject* parent = nullptr);
    ~ViewMain() override;
    ViewMain(const ViewMain&) = delete;
    ViewMain& operator=(const ViewMain&) = delete;

    // Hooks of the windows built later; absent ones do nothing (the tree counts as hidden).
    void setPlayerHandOff(PlayerHandOff handOff) { playerHandOff_ = std::move(handOff); }
    void setPlaylistDisplayQuery(PlaylistDisplayQuery query) { playlistDisplayQuery_ = std::move(query); }
    void setPreviewSink(PreviewSink sink) { previewSink_ = std::move(sink); }

    // Set-up once the window and controllers are wired: geometry, browsing state, focus,
    // play key, view mode, observers.
    void awakeFromNib();

    void setSearchString(const QString& text) { searchString_ = text; }
    const QString& searchString() const { return searchString_; }
    void setSearchPred(const OptionalPredicate& predicate) { searchPred_ = predicate; }
    const OptionalPredicate& searchPred() const { return searchPred_; }
    void setPlistUniqueId(const QString& uniqueId) { plistUniqueId_ = uniqueId; }
    const QString& plistUniqueId() const { return plistUniqueId_; }
    void setPlistIsFolder(bool isFolder) { plistIsFolder_ = isFolder; }
    bool plistIsFolder() const { return plistIsFolder_; }
    void setPlistPred(const OptionalPredicate& predicate) { plistPred_ = predicate; }
    const OptionalPredicate& plistPred() const { return plistPred_; }

    // Commands on the selected items; each does nothing without a selection.
    void playItem();
    void playItemWithTimer();
    void playSelectedItem(bool isOpen, bool isFront);
    void importItemWithSelect();
    // The new items the list shows become the selection.
    void importItemWithFilePaths(const QStringList& paths);
    void showItemInFinder();
    void showImageInFinder();
    // A null application opens each file with its default application.
    void openItemWithApp(const ObjectRef& application);
    void createItemThumbsImage();
    void addItemToPlaylist(const ObjectRef& playlist);
    void removeItem();
    void removeItemFromApp();
    void removeItemFromPlaylist();
    void changeTabViewMainIndex(int tag);
    void changePreviewImage();

    // Filtering.
    void searchWithString(const QString& text, const OptionalPredicate& predicate);
    // An empty identifier stands for the whole library.
    void searchWithPlaylist(const QString& uniqueId, const QString& title, bool isFolder,
                            const OptionalPredicate& predicate);
    void searchWithPredicate();
    void setWindowTitle(const QString& title);

    // State queries for enabling commands.
    bool isKeyMainWindow() const;
    bool isDisplayPlaylist() const;
    bool canAddPlaylist() const;
    bool canRemoveItemFromApp() const;
    bool isSearchWithPlaylist() const;
    bool canRemoveItemFromPlaylist() const;
    bool hasImagePreview() const;

    // What the preview was last given.
    const QIcon& previewImage() const { return previewImage_; }
    bool previewIsExist() const { return previewIsExist_; }
    const QString& previewUniqueId() const { return previewUniqueId_; }

private:
    void restoreGeometry();
    void resetBrowsingState();
    void changeTabViewMainResultIndex();
    void changeTabViewMainSliderIndex();
    void changeTabViewMainStatusIndex();
    void changeTabViewMainButtonEnable();
    void handleSearchStatusChanged(bool isFinished);
    void mainWindowWillClose();
    void appNameDidChange();
    void showPreview(const QIcon& image, bool isExist, const QString& uniqueId);
    std::vector<ObjectRef> selectedItems() const;
    void selectShownItems(const std::vector<ObjectRef>& items);
    ObjectRef shownPlaylist() const;
    bool confirmRemove(const QString& iconName, const QString& message, const QString& informativeText);

    MainWindow& mainWindow_;
    ArrayController& filelistArrayController_;
    TBArrayController& tbArrayController_;
    FileItemManager& fileItemManager_;
    AlertPresenter& alerts_;
    PlayerHandOff playerHandOff_;
    PlaylistDisplayQuery playlistDisplayQuery_;
    PreviewSink previewSink_;

    QString searchString_;
    OptionalPredicate searchPred_;
    QString plistUniqueId_;
    bool plistIsFolder_ = false;
    OptionalPredicate plistPred_;

    std::unique_ptr<PreferenceObserver> appNameObserver_;

    QIcon previewImage_;
    bool previewIsExist_ = false;
    QString previewUniqueId_;
};

}  // namespace cinebrook
