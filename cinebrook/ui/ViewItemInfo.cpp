/*
 * Drives the item information window and its thumbnail settings window for the file list
 * selection. createItemInfo fills the fields, keeps the uniqueIds of the shown records in
 * updateKeys_, and remembers the shown title, path and label in title_, filePath_ and
 * labelColorNo_. updateItemInfo compares the fields against those remembered values, writes only
 * what differs to the records fetched again by uniqueId, and then posts "itemInfoDidChanged". The
 * previous and next buttons save first, move the selection and refill after a timer. The settings
 * window works on the same uniqueIds, and both windows' frames are stored on close and restored in
 * awakeFromNib.
 */
#include "ViewItemInfo.h"

#include "AlertPresenter.h"
#include "ArrayController.h"
#include "ConvertExtension.h"
#include "DialogExtension.h"
#include "DialogOpenPanel.h"
#include "FileAttributeExtension.h"
#include "FileItemManager.h"
#include "HelperExtension.h"
#include "InfoPanelImage.h"
#include "ItemInfoCollection.h"
#include "ItemInfoWindow.h"
#include "NotificationCenter.h"
#include "PlaylistIcon.h"
#include "PopUpButtonLabelColor.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "ThumbsExtension.h"
#include "ThumbsSettingWindow.h"
#include "UserDefaultsExtension.h"
#include "UserDefaultsWindowState.h"
#include "ViewMain.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace cinebrook {

using platform::objectstore::ObjectRef;
using platform::objectstore::Predicate;

namespace {

namespace prefs = userDefaultsExtension_;

const QString multipleSelection = QStringLiteral("Multiple Selection");
const QString cancelButton = QStringLiteral("Cancel");
const QString alertKind = QStringLiteral("alert");
const QString itemNotSelected = QStringLiteral("Item is not selected.");
const QString itemNotFound = QStringLiteral("Item is not found.");
// Posted after any write to the records, including new thumbnails.
const QString infoDidChange = QStringLiteral("itemInfoDidChanged");
constexpr int noLabel = 0;
constexpr int noSelectedLabel = -1;  // the label popup without a choice
constexpr int fileKind = 1;  // checkFileExist's answer for a file
// checkFileIsCollect's answers.
constexpr int nothingAtPath = 0;
constexpr int otherKindAtPath = 2;
const QString dash = QStringLiteral("-");

// Upper-cases only the first character, as in "file" → "File"; an empty word stays empty.
QString capitalised(const QString& word) { return word.left(1).toUpper() + word.mid(1); }

// The picture shown as it is, up to the label's size; "imageName" tells which named image it is.
void showImage(QLabel* label, const QIcon& image, const QString& imageName, QSize bound) {
    // A null icon gives a null pixmap, which clears the label. Otherwise the picture is scaled to
    // fit the bound with its aspect ratio kept.
    const QPixmap pixmap = image.isNull() ? QPixmap() : image.pixmap(bound);
    label->setPixmap(pixmap.isNull() ? pixmap : pixmap.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Left empty for file icons and thumbnails; set only for the named panel images.
    label->setProperty("imageName", imageName);
}

QIcon thumbnailOf(const ObjectRef& record) {
    // A record with a play time of at least 1 and no image is asked for as a sound thumbnail.
    const bool isSound = record->integerValue(recordKeys::playTime) >= 1 && !record->boolValue(recordKeys::hasImage);
    return thumbsExtension_::getThumbsImage(thumbsExtension_::getThumbsImagePath(record->stringValue(recordKeys::uniqueId)),
                                            isSound);
}

// Each value that is missing or not positive shows as "-". For example, width 1920 and height 1080
// give "1920 x 1080", while a null or zero height gives "-".
QString summaryOf(const ObjectRef& record, const QString& path) {
    const qint64 playTime = record->integerValue(recordKeys::playTime);
    const QVariant width = record->value(recordKeys::imageWidth);
    const QVariant height = record->value(recordKeys::imageHeight);
    const qint64 fileSize = record->integerValue(recordKeys::fileSize);
    const QVariant fileDate = record->value(recordKeys::fileDate);
    const QString time = playTime > 0 ? convertExtension_::convertTimeToString(static_cast<int>(playTime)) : dash;
    const QString video = !width.isNull() && !height.isNull() && width.toInt() >= 1 && height.toInt() >= 1
                              ? QStringLiteral("%1 x %2").arg(width.toInt()).arg(height.toInt())
                              : dash;
    const QString size = fileSize > 0 ? convertExtension_::convertFileSizeToString(static_cast<double>(fileSize)) : dash;
    const QString date = fileDate.isNull()
                             ? dash
                             : convertExtension_::convertDateToString(fileDate.toDateTime(), QStringLiteral("%Y/%m/%d"));
    return QStringLiteral("Time: %1\nVideo : %2\nSize: %3\nDate : %4\nFile Path:\n%5").arg(time, video, size, date, path);
}

}  // namespace

ViewItemInfo::ViewItemInfo(const Outlets& outlets, QObject* parent) : QObject(parent), outlets_(outlets) {
    // Single shot, so start() during the delay restarts it: quick repeated previous/next clicks
    // lead to one refill after the last one.
    refillTimer_.setSingleShot(true);
    refillTimer_.setInterval(refillDelayMs);
    connect(&refillTimer_, &QTimer::timeout, this, [this] { createItemInfo(); });
}

ViewItemInfo::~ViewItemInfo() = default;

// Must run once the outlets are set and before either window is used. It restores both frames (the
// settings window by position only), resets the remembered state and makes the signal connections.
void ViewItemInfo::awakeFromNib() {
    prefs::setWindowRect(outlets_.infoWindow, infoWindowRectKey);
    prefs::setWindowPosition(outlets_.thumbsSettingWindow, thumbsSettingWindowRectKey);
    updateKeys_.clear();
    title_.clear();
    filePath_.clear();
    labelColorNo_ = noLabel;
    canEditTitle_ = canEditFilePath_ = canEditLabelColorNo_ = false;
    isSingleSelected_ = true;
    connect(outlets_.infoWindow, &ItemInfoWindow::windowWillClose, this, [this] { windowWillCloseInfo(); });
    connect(outlets_.thumbsSettingWindow, &ThumbsSettingWindow::windowWillClose, this,
            [this] { windowWillCloseThumbsSetting(); });
    connectControls();
}

void ViewItemInfo::connectControls() {
    ItemInfoWindow& window = *outlets_.infoWindow;
    for (QPushButton* step : {window.btnPrev(), window.btnNext()}) {
        // Each step button's "tag" property carries its direction, which selectItemInfo reads: 0
        // for previous, 1 for next.
        const int tag = step->property("tag").toInt();
        connect(step, &QPushButton::clicked, this, [this, tag] { selectItemInfo(tag); });
    }
    connect(window.btnUpdate(), &QPushButton::clicked, this, [this] { changeItemInfo(); });
    connect(window.btnPathSelect(), &QPushButton::clicked, this, [this] { setItemFilePath(); });
    connect(window.btnSearchItem(), &QPushButton::clicked, this, [this] { showItemInFinder(); });
    connect(window.btnSearchImage(), &QPushButton::clicked, this, [this] { showImageInFinder(); });
    connect(window.btnCreateImage(), &QPushButton::clicked, this, [this] { openThumbsSettingWindow(); });
    ThumbsSettingWindow& settings = *outlets_.thumbsSettingWindow;
    connect(settings.btnCreate(), &QPushButton::clicked, this, [this] { createItemThumbsImage(); });
    connect(settings.btnCancel(), &QPushButton::clicked, this, [this] { closeThumbsSettingWindow(); });
}

void ViewItemInfo::bringToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

// Always returns false, so that failure paths can end with return alertFailure(...).
bool ViewItemInfo::alertFailure(const QString& message, const QString& informativeText) const {
    dialogExtension_::displayMessage(*outlets_.alerts, this, alertKind, message, informativeText, cancelButton);
    return false;
}

void ViewItemInfo::openInfoWindow() {
    if (createItemInfo()) bringToFront(outlets_.infoWindow);
}

// Closes only after a successful save. windowShouldCloseInfo then finds nothing pending and lets
// the window go.
void ViewItemInfo::changeItemInfo() {
    if (updateItemInfo()) outlets_.infoWindow->close();
}

void ViewItemInfo::selectItemInfo(int tag) {
    constexpr int previousTag = 0;
    constexpr int nextTag = 1;
    if (tag != previousTag && tag != nextTag) return;
    // Pending edits are saved before moving. A failed check or a declined confirmation keeps the
    // current item.
    if (!updateItemInfo()) return;
    ArrayController& controller = *outlets_.filelistArrayController;
    if (tag == nextTag) {
        if (!controller.canSelectNext()) return;
        controller.selectNext();
    } else {
        if (!controller.canSelectPrevious()) return;
        controller.selectPrevious();
    }
    refillTimer_.start();
}

bool ViewItemInfo::createItemInfo() {
    const std::vector<ObjectRef> records = outlets_.filelistArrayController->selectedObjects();
    // An empty selection leaves the fields and updateKeys_ as they were.
    if (records.empty()) return alertFailure(itemNotSelected);
    isSingleSelected_ = records.size() == 1;
    if (isSingleSelected_) fillSingle(records.front());
    else fillSeveral(records);

    updateKeys_.clear();
    updateKeys_.reserve(static_cast<qsizetype>(records.size()));
    for (const ObjectRef& record : records) updateKeys_.append(record->stringValue(recordKeys::uniqueId));
    // The label can be edited for one item or many, unlike the title and path.
    canEditLabelColorNo_ = true;

    ItemInfoWindow& window = *outlets_.infoWindow;
    window.setWindowTitle(QStringLiteral("Information"));
    window.txtTitle()->setText(title_);
    window.txtFilePath()->setText(filePath_);
    window.pbtnLabelColor()->selectItemWithTag(labelColorNo_);
    enableControls(records);
    // The settings window described the previous records, so it is closed rather than left
    // pointing at new ones.
    if (outlets_.thumbsSettingWindow->isVisible()) closeThumbsSettingWindow();
    return true;
}

void ViewItemInfo::fillSingle(const ObjectRef& record) {
    ItemInfoWindow& window = *outlets_.infoWindow;
    title_ = record->stringValue(recordKeys::title);
    filePath_ = record->stringValue(recordKeys::filePath);
    labelColorNo_ = static_cast<int>(record->integerValue(recordKeys::labelColorNo));
    canEditTitle_ = true;
    canEditFilePath_ = true;
    window.txtFileInfo()->setPlainText(summaryOf(record, filePath_));
    window.txtPathTitle()->setText(QStringLiteral("File Path :"));
    window.txtInfoTitle()->clear();
    window.txtInfoLabelColor()->clear();
    setPreviewImage(record);
    const QSize iconBound(fileIconSide, fileIconSide);
    // checkFileExist answers fileKind only for a plain file. Anything else shows the "file not
    // found" panel icon.
    if (fileAttributeExtension_::checkFileExist(filePath_) == fileKind)
        showImage(window.imageFileIcon(), QFileIconProvider().icon(QFileInfo(filePath_)), QString(), iconBound);
    else
        showImage(window.imageFileIcon(), infoPanelImage_::infoPanelImage(infoPanelImage_::iconFileNotFound),
                  infoPanelImage_::iconFileNotFound, iconBound);
    window.btnSearchImage()->setEnabled(record->boolValue(recordKeys::hasImage));
    window.btnSearchItem()->setEnabled(true);
}

void ViewItemInfo::fillSeveral(const std::vector<ObjectRef>& records) {
    ItemInfoWindow& window = *outlets_.infoWindow;
    const ItemInfoCollection collection = ItemInfoCollection::collect(records);
    title_ = multipleSelection;
    canEditTitle_ = false;
    // The path can be edited only when every selected item lies in one folder. The field then
    // shows that folder, and updateFilelist moves each file's last path component into the new
    // folder.
    canEditFilePath_ = collection.folders.size() == 1;
    filePath_ = canEditFilePath_ ? *collection.folders.cbegin() : multipleSelection;
    // The popup shows the first label above zero that the collection found, or no label.
    labelColorNo_ = collection.firstLabelAboveZero.value_or(noLabel);
    // The note appears only when the items carry more than one label number.
    window.txtInfoLabelColor()->setText(collection.labelNumbers.size() > 1 ? multipleSelection : QString());
    const int count = static_cast<int>(records.size());
    // Titles are listed only up to ItemInfoCollection::maxListedTitles items.
    window.txtFileInfo()->setPlainText(count <= ItemInfoCollection::maxListedTitles ? collection.titles : multipleSelection);
    window.txtInfoTitle()->setText(QStringLiteral("Selected %1 items").arg(count));
    window.txtPathTitle()->setText(QStringLiteral("Folder Path :"));
    showImage(window.imagePreview(), infoPanelImage_::infoPanelImage(infoPanelImage_::imageMultiSelect),
              infoPanelImage_::imageMultiSelect, window.imagePreview()->size());
    showImage(window.imageFileIcon(), playlistIcon_::playlistIcon(playlistIcon_::iconFolder), playlistIcon_::iconFolder,
              QSize(fileIconSide, fileIconSide));
    window.btnSearchImage()->setEnabled(false);
    window.btnSearchItem()->setEnabled(canEditFilePath_);
}

void ViewItemInfo::enableControls(const std::vector<ObjectRef>& records) {
    ItemInfoWindow& window = *outlets_.infoWindow;
    const ArrayController& controller = *outlets_.filelistArrayController;
    window.txtTitle()->setEnabled(canEditTitle_);
    window.txtFilePath()->setEnabled(canEditFilePath_);
    window.btnPathSelect()->setEnabled(canEditFilePath_);
    window.pbtnLabelColor()->setEnabled(true);
    window.btnUpdate()->setEnabled(true);
    // Stepping is offered only for a single item, and only where the list controller can move that
    // way.
    window.btnNext()->setEnabled(isSingleSelected_ && controller.canSelectNext());
    window.btnPrev()->setEnabled(isSingleSelected_ && controller.canSelectPrevious());
    window.btnCreateImage()->setEnabled(canCreateImage(records));
}

// True when at least one record has an image and its path is an existing file. False for an empty
// list.
bool ViewItemInfo::canCreateImage(const std::vector<ObjectRef>& records) {
    for (const ObjectRef& record : records)
        if (record->boolValue(recordKeys::hasImage) &&
            fileAttributeExtension_::checkFileExist(record->stringValue(recordKeys::filePath)) == fileKind)
            return true;
    return false;
}

void ViewItemInfo::setPreviewImage(const ObjectRef& record) {
    QLabel* preview = outlets_.infoWindow->imagePreview();
    showImage(preview, thumbnailOf(record), QString(), preview->size());
}

void ViewItemInfo::setItemFilePath() {
    const QString shown = outlets_.infoWindow->txtFilePath()->text();
    OpenPanelOptions options;
    // One item: choose a file, starting in the folder of the shown path. Several: choose a folder,
    // starting at the shown folder. Only the field changes; nothing is stored until an update.
    options.canChooseFiles = isSingleSelected_;
    options.canChooseDirectories = !isSingleSelected_;
    options.allowsMultipleSelection = false;
    options.treatsFilePackagesAsDirectories = false;
    options.resolvesAliases = true;
    options.canCreateDirectories = false;
    const QString start = isSingleSelected_ ? ItemInfoCollection::folderOfPath(shown) : shown;
    const QStringList chosen = dialogExtension_::selectFilePathWithOpenPanel(this, options, start);
    if (!chosen.isEmpty()) outlets_.infoWindow->txtFilePath()->setText(chosen.front());
}

bool ViewItemInfo::updateItemInfo() {
    if (updateKeys_.isEmpty()) return alertFailure(itemNotSelected);
    const Changes changes = readChanges();
    if (canEditTitle_ && changes.title.isEmpty())
        return alertFailure(QStringLiteral("Title is not entered."), QStringLiteral("Enter title."));
    // The trimmed path is written back, so the field shows exactly what is compared and stored.
    if (canEditFilePath_) outlets_.infoWindow->txtFilePath()->setText(changes.filePath);
    // With nothing changed there is no validation, no confirmation and no notification, and the
    // call counts as a success.
    if (!changes.isChangedAny()) return true;
    if (changes.isChangedFilePath && !validateFilePath(changes.filePath)) return false;
    // The question is asked only when the showAlertBeforeChangeKey preference is on. Any answer
    // but the first button ("Change") cancels.
    if (prefs::defaultBoolValue(showAlertBeforeChangeKey) &&
        dialogExtension_::displayMessage(*outlets_.alerts, this, alertKind, QStringLiteral("Change item info?"), QString(),
                                         QStringLiteral("Change,Cancel")) != firstButtonAnswer)
        return false;
    if (!updateFilelist(changes)) return false;
    // The fields now show what the items hold: closing next has nothing more to ask about.
    if (changes.isChangedTitle) title_ = changes.title;
    if (changes.isChangedFilePath) filePath_ = changes.filePath;
    if (changes.isChangedLabelColorNo) labelColorNo_ = changes.labelColorNo;
    platform::NotificationCenter::defaultCenter().post(infoDidChange.toStdString(), nullptr);
    return true;
}

ViewItemInfo::Changes ViewItemInfo::readChanges() const {
    const ItemInfoWindow& window = *outlets_.infoWindow;
    Changes changes;
    changes.title = window.txtTitle()->text();
    changes.filePath = window.txtFilePath()->text();
    changes.labelColorNo = window.pbtnLabelColor()->selectedTag();
    if (canEditFilePath_) {
        // Calls deleteLastString with "/" repeatedly, for as long as it reports a deletion and the
        // path is not empty.
        for (bool isDeleted = true; isDeleted && !changes.filePath.isEmpty();)
            changes.filePath = fileAttributeExtension_::deleteLastString(changes.filePath, QStringLiteral("/"), isDeleted);
    }
    // A field that cannot be edited never counts as changed, whatever it shows, such as "Multiple
    // Selection".
    changes.isChangedTitle = canEditTitle_ && changes.title != title_;
    changes.isChangedFilePath = canEditFilePath_ && changes.filePath != filePath_;
    // A stored number without a colour leaves the popup without a choice: nothing to write then.
    changes.isChangedLabelColorNo =
        canEditLabelColorNo_ && changes.labelColorNo != noSelectedLabel && changes.labelColorNo != labelColorNo_;
    return changes;
}

bool ViewItemInfo::windowShouldCloseInfo() {
    // Closing goes ahead when nothing was loaded or nothing differs. Otherwise it tries to save
    // first.
    if (updateKeys_.isEmpty() || !readChanges().isChangedAny()) return true;
    // If the records have since disappeared, there is nothing left to save, so the window closes.
    return fetchPanelRecords().empty() || updateItemInfo();
}

// A record must point at an absolute path: a relative one would be resolved against wherever
// the program happens to be started from next time.
bool ViewItemInfo::validateFilePath(const QString& path) const {
    // The checks run in order: empty, nothing at the path, the wrong kind of item, and not
    // starting with "/". The first one that fails gives the alert.
    const QString kind = isSingleSelected_ ? QStringLiteral("file") : QStringLiteral("folder");
    const QString subject = capitalised(kind);
    const QString informativeText = QStringLiteral("Please enter %1 path correctly.").arg(kind);
    QString message;
    if (path.isEmpty()) message = QStringLiteral("%1 path is not entered.").arg(subject);
    else if (const int found = fileAttributeExtension_::checkFileIsCollect(path, kind); found == nothingAtPath)
        message = QStringLiteral("%1 path is not found.").arg(subject);
    else if (found == otherKindAtPath)
        message = QStringLiteral("%1 path is not a %2.").arg(subject, kind);
    else if (!path.startsWith(QLatin1Char('/')))
        message = QStringLiteral("%1 path is not correct.").arg(subject);
    if (message.isEmpty()) return true;
    return alertFailure(message, informativeText);
}

bool ViewItemInfo::updateFilelist(const Changes& changes) {
    // Records are looked up again by uniqueId, so items deleted since the window was filled drop
    // out.
    const std::vector<ObjectRef> records = fetchPanelRecords();
    if (records.empty()) return alertFailure(itemNotFound);
    for (const ObjectRef& record : records) {
        if (changes.isChangedTitle) record->setValue(recordKeys::title, changes.title);
        if (changes.isChangedFilePath) {
            // Several items: each keeps its own last component under the new folder. For example,
            // "/a/b.mp4" with folder "/c" becomes "/c/b.mp4".
            const QString path =
                isSingleSelected_ ? changes.filePath
                                  : QStringLiteral("%1/%2").arg(changes.filePath, ItemInfoCollection::lastComponentOfPath(
                                                                                     record->stringValue(recordKeys::filePath)));
            record->setValue(recordKeys::filePath, path);
        }
        if (changes.isChangedLabelColorNo) record->setValue(recordKeys::labelColorNo, changes.labelColorNo);
    }
    return true;
}

std::vector<ViewItemInfo::ObjectRef> ViewItemInfo::fetchPanelRecords() const {
    // An empty key list returns no records without running a query.
    if (updateKeys_.isEmpty()) return {};
    QVariantList keys;
    keys.reserve(updateKeys_.size());
    for (const QString& key : updateKeys_) keys.append(key);
    // Matches every filelist record whose uniqueId is among updateKeys_.
    return outlets_.tbArrayController->getObjectsWithPred(recordKeys::filelist, Predicate::in(recordKeys::uniqueId, keys));
}

void ViewItemInfo::showItemInFinder() {
    // Uses the field's text, which may be an edit that is not yet saved.
    helperExtension_::showFileInFinder(*outlets_.alerts, this, outlets_.infoWindow->txtFilePath()->text());
}

void ViewItemInfo::showImageInFinder() {
    if (updateKeys_.isEmpty()) return;
    // Uses the first kept uniqueId; the button is enabled only for a single item that has an
    // image.
    helperExtension_::showFileInFinder(*outlets_.alerts, this, thumbsExtension_::getThumbsImagePath(updateKeys_.front()));
}

void ViewItemInfo::openThumbsSettingWindow() {
    if (createThumbsSetting()) bringToFront(outlets_.thumbsSettingWindow);
}

void ViewItemInfo::closeThumbsSettingWindow() { outlets_.thumbsSettingWindow->close(); }

bool ViewItemInfo::createThumbsSetting() {
    const std::vector<ObjectRef> records = fetchPanelRecords();
    if (records.empty()) return alertFailure(itemNotFound);
    QLabel* caption = outlets_.thumbsSettingWindow->txtInfoThumbs();
    // One record shows its title; several show their count.
    if (records.size() == 1) caption->setText(QStringLiteral("Item : %1").arg(records.front()->stringValue(recordKeys::title)));
    else caption->setText(QStringLiteral("Selected %1 items").arg(records.size()));
    return true;
}

void ViewItemInfo::createItemThumbsImage() {
    // The settings window is closed before the records are checked or the question is asked.
    closeThumbsSettingWindow();
    const std::vector<ObjectRef> records = fetchPanelRecords();
    if (records.empty()) {
        alertFailure(itemNotFound);
        return;
    }
    // Stops if the confirmation shown for this number of items is declined.
    if (!ViewMain::confirmCreateThumbsImage(*outlets_.alerts, this, static_cast<int>(records.size()))) return;
    outlets_.fileItemManager->createItemThumbsImageWithItems(records);
    platform::NotificationCenter::defaultCenter().post(infoDidChange.toStdString(), nullptr);
    // Only a single item's preview shows a thumbnail, so it is refreshed only in that case.
    if (records.size() == 1) setPreviewImage(records.front());
}

void ViewItemInfo::windowWillCloseInfo() {
    // The settings window belongs to the info window's items and goes with it.
    if (outlets_.thumbsSettingWindow->isVisible()) closeThumbsSettingWindow();
    prefs::saveWindowRect(outlets_.infoWindow, infoWindowRectKey);
}

void ViewItemInfo::windowWillCloseThumbsSetting() {
    // Stored as a full frame, but awakeFromNib restores only its position.
    prefs::saveWindowRect(outlets_.thumbsSettingWindow, thumbsSettingWindowRectKey);
}

}  // namespace cinebrook
