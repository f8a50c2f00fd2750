/*
 * Carries out the library window's commands on the selection of the shared item controller and
 * keeps that controller's filter equal to the AND of the search predicate and the shown playlist's
 * predicate. awakeFromNib restores the frame, resets the browsing state and wires the close,
 * selection and app-name hooks; the close hook later saves the frame and split positions. The
 * table/grid choice lives in a preference that the three tab views and the two buttons all read
 * back. Each selection change refreshes the preview fields and forwards them to the optional
 * preview sink.
 */
#include "ButtonForContextMenu.h"
#include "ViewMain.h"

#include "AlertPresenter.h"
#include "ArrayController.h"
#include "DialogExtension.h"
#include "DialogOpenPanel.h"
#include "FileAttributeExtension.h"
#include "FileItemManager.h"
#include "HelperExtension.h"
#include "ItemSearchField.h"
#include "MainWindow.h"
#include "NotificationCenter.h"
#include "PreferenceObserver.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "ThumbsExtension.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"
#include "ViewModeImage.h"

#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <unordered_set>
#include <utility>

namespace cinebrook {

namespace {

namespace prefs = userDefaultsExtension_;

const QString tabViewMainIndexKey = QStringLiteral("optTabViewMainIndex");
const QString appNameKey = QStringLiteral("optAppName");
const QString windowRectKey = QStringLiteral("rectWindowMain");
const QString splitMainKey = QStringLiteral("rectSplitViewMain");
const QString splitNaviKey = QStringLiteral("rectSplitViewNavi");
const QString splitHeadKey = QStringLiteral("rectSplitViewHead");
const QString deleteButtons = QStringLiteral("Delete,Cancel");

// "%d item" or "%d items" inside the message.
QString countedMessage(const QString& singular, const QString& plural, int count, const QString& name) {
    // The count fills %1 and the name %2, so 3 items and "Lib" give "Delete 3 items from Lib?",
    // while 1 item uses the singular text.
    return (count == 1 ? singular : plural).arg(count).arg(name);
}

void showImageNamed(QToolButton* button, const QString& imageName) {
    button->setIcon(viewModeImage(imageName));
    // The icon's name is kept on the button as a property next to the icon it drew.
    button->setProperty("imageName", imageName);
}

}  // namespace

ViewMain::ViewMain(MainWindow& mainWindow, ArrayController& filelistArrayController,
                   TBArrayController& tbArrayController, FileItemManager& fileItemManager, AlertPresenter& alerts,
                   QObject* parent)
    : QObject(parent),
      mainWindow_(mainWindow),
      filelistArrayController_(filelistArrayController),
      tbArrayController_(tbArrayController),
      fileItemManager_(fileItemManager),
      alerts_(alerts) {}

// The connections to the window and the controller end with this object.
ViewMain::~ViewMain() = default;

void ViewMain::awakeFromNib() {
    restoreGeometry();
    resetBrowsingState();
    mainWindow_.searchField()->setFocus();
    mainWindow_.btnPlay()->setShortcut(QKeySequence(Qt::Key_Space));
    // These read the saved view mode, so the window opens in the table or grid chosen on an
    // earlier run.
    changeTabViewMainResultIndex();
    changeTabViewMainSliderIndex();
    changeTabViewMainStatusIndex();
    changeTabViewMainButtonEnable();
    connect(&mainWindow_, &MainWindow::windowWillClose, this, [this] { mainWindowWillClose(); });
    connect(&filelistArrayController_, &ArrayController::selectionChanged, this, [this] { changePreviewImage(); });
    // The observer is owned here and goes away with this object, ending the callbacks.
    appNameObserver_ = std::make_unique<PreferenceObserver>(appNameKey, this, [this] { appNameDidChange(); });
}

// The program's name titles the whole library: a new one shows at once while it is shown.
void ViewMain::appNameDidChange() {
    // While a playlist is shown the title is that playlist's, so a new name is shown only for the
    // whole library.
    if (plistUniqueId_.isEmpty()) setWindowTitle(prefs::defaultAppName());
}

// The split positions are sizes within the restored frame, so the window's layout must
// have placed the split views at that frame before they are restored.
void ViewMain::restoreGeometry() {
    prefs::setWindowRect(&mainWindow_, windowRectKey);
    if (QLayout* layout = mainWindow_.layout()) layout->activate();
    prefs::setSplitViewRect(mainWindow_.spvMain(), splitMainKey);
    prefs::setSplitViewRect(mainWindow_.spvNavi(), splitNaviKey);
    prefs::setSplitViewRect(mainWindow_.spvHead(), splitHeadKey);
}

void ViewMain::resetBrowsingState() {
    setPlistUniqueId(QString());
    setSearchString(QString());
    setPlistIsFolder(false);
    setPlistPred(std::nullopt);
    setSearchPred(std::nullopt);
}

void ViewMain::mainWindowWillClose() {
    prefs::saveWindowRect(&mainWindow_, windowRectKey);
    prefs::saveSplitViewRect(mainWindow_.spvMain(), splitMainKey);
    prefs::saveSplitViewRect(mainWindow_.spvNavi(), splitNaviKey);
    prefs::saveSplitViewRect(mainWindow_.spvHead(), splitHeadKey);
}

std::vector<ViewMain::ObjectRef> ViewMain::selectedItems() const { return filelistArrayController_.selectedObjects(); }

void ViewMain::playItem() { playSelectedItem(true, false); }

void ViewMain::playItemWithTimer() { playSelectedItem(false, false); }

void ViewMain::playSelectedItem(bool isOpen, bool isFront) {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty() || !playerHandOff_) return;
    // Only the first selected item is handed off, always with isPlay true; without a hand-off
    // nothing plays.
    playerHandOff_(items.front(), true, isOpen, isFront);
}

void ViewMain::importItemWithSelect() {
    OpenPanelOptions options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = true;
    options.treatsFilePackagesAsDirectories = false;
    options.resolvesAliases = true;
    options.canCreateDirectories = false;
    // A cancelled panel returns no paths, and then nothing is imported.
    const QStringList paths = dialogExtension_::selectFilePathWithOpenPanel(this, options, QString());
    if (!paths.isEmpty()) importItemWithFilePaths(paths);
}

void ViewMain::importItemWithFilePaths(const QStringList& paths) {
    std::vector<ObjectRef> imported;
    // The shown playlist may be null for the whole library or a deleted node; on failure the
    // filter and selection stay as they were.
    if (!fileItemManager_.importItemWithFilePaths(paths, shownPlaylist(), FileItemManager::targetShownInMainWindow, &imported))
        return;
    // The filter runs again first so the new records are in the arranged list that
    // selectShownItems searches.
    searchWithPredicate();
    selectShownItems(imported);
}

// What was just imported is what the user looks for next: selected, the table scrolls to it
// and the grid turns to its page. When the filter hides all of it, the selection stays.
void ViewMain::selectShownItems(const std::vector<ObjectRef>& items) {
    // Records are matched by object identity: importing 3 items of which the filter shows 2
    // selects just those 2.
    std::unordered_set<const platform::objectstore::ManagedObject*> wanted;
    for (const ObjectRef& item : items) wanted.insert(item.get());
    std::vector<ObjectRef> shown;
    if (!wanted.empty())
        for (const ObjectRef& item : filelistArrayController_.arrangedObjects())
            if (wanted.count(item.get())) shown.push_back(item);
    if (!shown.empty()) filelistArrayController_.setSelectedObjects(shown);
}

// The playlist or folder node shown, looked up again since the tree may have deleted it.
ViewMain::ObjectRef ViewMain::shownPlaylist() const {
    if (plistUniqueId_.isEmpty()) return nullptr;
    const std::vector<ObjectRef> found =
        tbArrayController_.getObjectsWithPred(recordKeys::playlist, Predicate::equal(recordKeys::uniqueId, plistUniqueId_));
    return found.empty() ? nullptr : found.front();
}

void ViewMain::showItemInFinder() {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty()) return;
    // Only the first selected item's file is shown.
    helperExtension_::showFileInFinder(alerts_, this, items.front()->stringValue(recordKeys::filePath));
}

void ViewMain::showImageInFinder() {
    if (previewUniqueId_.isEmpty()) return;
    // Uses the identifier of the last preview, which follows the first selected item.
    helperExtension_::showFileInFinder(alerts_, this, thumbsExtension_::getThumbsImagePath(previewUniqueId_));
}

void ViewMain::openItemWithApp(const ObjectRef& application) {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty()) return;
    QStringList filePaths;
    for (const ObjectRef& item : items) filePaths.append(item->stringValue(recordKeys::filePath));
    // A null application gives an empty path, passed on as is.
    const QString appPath = application ? application->stringValue(recordKeys::filePath) : QString();
    helperExtension_::openFileWithApp(alerts_, this, appPath, filePaths);
}

void ViewMain::createItemThumbsImage() {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty()) return;
    if (!confirmCreateThumbsImage(alerts_, this, static_cast<int>(items.size()))) return;
    fileItemManager_.createItemThumbsImageWithItems(items);
    // Posted after the thumbnails are made, with no object, so listeners refresh whatever shows
    // item information.
    platform::NotificationCenter::defaultCenter().post("itemInfoDidChanged", nullptr);
}

bool ViewMain::confirmCreateThumbsImage(AlertPresenter& alerts, const void* sender, int count) {
    // Up to the limit no question is asked: 50 items go on at once, while 51 show "Creating over
    // 50 (51) thumbnails." and go on only on the first button, Create.
    if (count <= createThumbsAlertMaxCount) return true;
    const QString message =
        QStringLiteral("Creating over %1 (%2) thumbnails.\nContinue create?").arg(createThumbsAlertMaxCount).arg(count);
    return dialogExtension_::displayMessage(alerts, sender, QStringLiteral("alert"), message,
                                            QStringLiteral("It needs much time for creating."),
                                            QStringLiteral("Create,Cancel")) == firstButtonAnswer;
}

void ViewMain::addItemToPlaylist(const ObjectRef& playlist) {
    fileItemManager_.addRelationToPlaylist(playlist, selectedItems());
}

void ViewMain::removeItem() {
    // A shown folder node counts as no playlist, so its items are removed from the whole library.
    if (isSearchWithPlaylist()) removeItemFromPlaylist();
    else removeItemFromApp();
}

bool ViewMain::confirmRemove(const QString& iconName, const QString& message, const QString& informativeText) {
    return dialogExtension_::displayMessageWithIcon(alerts_, this, iconName, message, informativeText, deleteButtons) ==
           firstButtonAnswer;
}

void ViewMain::removeItemFromApp() {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty()) return;
    const QString message = countedMessage(QStringLiteral("Delete %1 item from %2?"), QStringLiteral("Delete %1 items from %2?"),
                                           static_cast<int>(items.size()), prefs::defaultAppName());
    if (!confirmRemove(QStringLiteral("icon_alert_item_delete"), message, QStringLiteral("Original file is not deleted.")))
        return;
    fileItemManager_.removeFilelistWithItems(items);
    // Rearranging drops the removed rows from the list at once.
    filelistArrayController_.rearrangeObjects();
}

void ViewMain::removeItemFromPlaylist() {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty() || !isSearchWithPlaylist()) return;
    const ObjectRef playlist = shownPlaylist();
    // The node may have been deleted in the tree since it was chosen.
    if (!playlist) {
        dialogExtension_::displayMessage(alerts_, this, QStringLiteral("alert"), QStringLiteral("Playlist is not found"),
                                         QString(), QStringLiteral("Cancel"));
        return;
    }
    const QString message =
        countedMessage(QStringLiteral("Delete %1 item from \"%2\"?"), QStringLiteral("Delete %1 items from \"%2\"?"),
                       static_cast<int>(items.size()), playlist->stringValue(recordKeys::title));
    if (!confirmRemove(QStringLiteral("icon_alert_playlist"), message, QStringLiteral("Delete from only playlist.")))
        return;
    fileItemManager_.removeRelationFromPlaylist(playlist, items);
    filelistArrayController_.rearrangeObjects();
}

void ViewMain::changeTabViewMainIndex(int tag) {
    // The tag is saved as a preference first, since every step below reads the index back from it.
    prefs::setDefaultIntValue(tag, tabViewMainIndexKey);
    changeTabViewMainResultIndex();
    changeTabViewMainSliderIndex();
    changeTabViewMainStatusIndex();
    changeTabViewMainButtonEnable();
}

void ViewMain::changeTabViewMainResultIndex() {
    mainWindow_.tabViewMainResult()->setCurrentIndex(prefs::defaultIntValue(tabViewMainIndexKey));
}

void ViewMain::changeTabViewMainSliderIndex() {
    mainWindow_.tabViewMainSlider()->setCurrentIndex(prefs::defaultIntValue(tabViewMainIndexKey));
}

void ViewMain::changeTabViewMainStatusIndex() {
    mainWindow_.tabViewMainStatus()->setCurrentIndex(prefs::defaultIntValue(tabViewMainIndexKey));
}

void ViewMain::changeTabViewMainButtonEnable() {
    const int index = prefs::defaultIntValue(tabViewMainIndexKey);
    // Index 0 lights the table button and 1 the grid button; any other index leaves both off.
    showImageNamed(mainWindow_.btnTabViewMainTable(),
                   index == 0 ? QStringLiteral("btn_view_table_on") : QStringLiteral("btn_view_table_off"));
    showImageNamed(mainWindow_.btnTabViewMainGrid(),
                   index == 1 ? QStringLiteral("btn_view_grid_on") : QStringLiteral("btn_view_grid_off"));
}

void ViewMain::changePreviewImage() {
    const std::vector<ObjectRef> items = selectedItems();
    if (items.empty()) {
        showPreview(QIcon(), false, QString());
        return;
    }
    const ObjectRef& item = items.front();
    const QString uniqueId = item->stringValue(recordKeys::uniqueId);
    // An item with a play time of at least 1 and no image counts as sound; a play time of 0 counts
    // as not sound.
    const bool isSound = item->integerValue(recordKeys::playTime) >= 1 && !item->boolValue(recordKeys::hasImage);
    const QIcon image = thumbsExtension_::getThumbsImage(thumbsExtension_::getThumbsImagePath(uniqueId), isSound);
    // Only a result of exactly 1 counts as an existing file.
    const bool isExist = fileAttributeExtension_::checkFileExist(item->stringValue(recordKeys::filePath)) == 1;
    showPreview(image, isExist, uniqueId);
}

void ViewMain::showPreview(const QIcon& image, bool isExist, const QString& uniqueId) {
    // Stored before the sink is called, so the getters already match what it receives.
    previewImage_ = image;
    previewIsExist_ = isExist;
    previewUniqueId_ = uniqueId;
    if (previewSink_) previewSink_(image, isExist, uniqueId);
}

void ViewMain::searchWithString(const QString& text, const OptionalPredicate& predicate) {
    setSearchString(text);
    setSearchPred(predicate);
    searchWithPredicate();
}

void ViewMain::searchWithPlaylist(const QString& uniqueId, const QString& title, bool isFolder,
                                  const OptionalPredicate& predicate) {
    setPlistUniqueId(uniqueId);
    setPlistIsFolder(isFolder);
    setPlistPred(predicate);
    setWindowTitle(uniqueId.isEmpty() ? prefs::defaultAppName() : title);
    searchWithPredicate();
}

void ViewMain::searchWithPredicate() {
    std::vector<Predicate> parts;
    if (searchPred_) parts.push_back(*searchPred_);
    if (plistPred_) parts.push_back(*plistPred_);
    OptionalPredicate filter;
    // With neither predicate set the filter stays empty and every item is listed; with one set the
    // AND has a single part.
    if (!parts.empty()) filter = Predicate::andOf(std::move(parts));
    handleSearchStatusChanged(false);
    filelistArrayController_.setFilterPredicate(filter);
    handleSearchStatusChanged(true);
}

// A busy bar animates; a bar with a range stands still.
void ViewMain::handleSearchStatusChanged(bool isFinished) {
    QProgressBar* indicator = mainWindow_.indProc();
    // A range of 0 to 0 shows a busy bar; repaint paints it at once, since the filtering that
    // follows runs before the event loop could paint it.
    indicator->setRange(0, isFinished ? 1 : 0);
    indicator->setVisible(!isFinished);
    if (!isFinished) indicator->repaint();
}

void ViewMain::setWindowTitle(const QString& title) { mainWindow_.setPlainWindowTitle(title); }

// The main window counts as key only while it is the application's active window.
bool ViewMain::isKeyMainWindow() const { return QApplication::activeWindow() == &mainWindow_; }

bool ViewMain::isDisplayPlaylist() const { return playlistDisplayQuery_ && playlistDisplayQuery_(); }

bool ViewMain::canAddPlaylist() const { return isKeyMainWindow() && isDisplayPlaylist(); }

bool ViewMain::canRemoveItemFromApp() const { return isKeyMainWindow(); }

// Folder nodes are excluded, so removing from a playlist is offered only for a real playlist.
bool ViewMain::isSearchWithPlaylist() const { return !plistUniqueId_.isEmpty() && !plistIsFolder_; }

bool ViewMain::canRemoveItemFromPlaylist() const { return isSearchWithPlaylist(); }

// Both an image and an item identifier are needed; an empty selection clears both.
bool ViewMain::hasImagePreview() const { return !previewImage_.isNull() && !previewUniqueId_.isEmpty(); }

}  // namespace cinebrook
