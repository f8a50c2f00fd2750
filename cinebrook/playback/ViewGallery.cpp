/*
 * Opens and closes the gallery's floating window and plays the item chosen in its grid.
 * awakeFromNib hands the grid a play callback and subscribes to the gallery's closed notification
 * and to three notifications that close the gallery: dialog opened, full-screen closed and
 * full-screen changed. The destructor removes those observers again. Choosing an item stores it in
 * itemObject_ and sets isPlay_. With autoCloseKey on, the gallery closes first and
 * handleWindowGalleryDidClosed plays the item; with it off, the item plays at once. isPlay_
 * carries the choice across the fade-out to the close handler.
 */
#include "ViewGallery.h"

#include "ArrayController.h"
#include "DialogExtension.h"
#include "GalleryMatrix.h"
#include "GalleryWindow.h"
#include "FullScreenWindow.h"
#include "RecordKeys.h"
#include "RoundedView.h"
#include "TBArrayController.h"
#include "UserDefaultsExtension.h"
#include "ViewChapter.h"
#include "ViewPlayer.h"

namespace cinebrook {

namespace {

namespace keys = recordKeys;

constexpr const char* windowDialogDidOpenedNotification = "windowDialogDidOpened";

}  // namespace

ViewGallery::ViewGallery(const Outlets& outlets, QObject* parent) : QObject(parent), outlets_(outlets) {}

ViewGallery::~ViewGallery() {
    // Each token added in awakeFromNib is removed, so no notification reaches this object after it
    // is destroyed.
    for (const auto token : notificationTokens_) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

void ViewGallery::awakeFromNib() {
    isPlay_ = false;
    itemObject_.reset();
    outlets_.galleryMatrix.setCallbacks({[this] { playItem(); }});
    auto& center = platform::NotificationCenter::defaultCenter();
    // Wraps a member function as an observer block that ignores the notification's contents and
    // calls the handler on this controller.
    const auto call = [this](void (ViewGallery::*handler)()) {
        return [this, handler](const platform::Notification&) { (this->*handler)(); };
    };
    notificationTokens_.push_back(
        center.addObserver(GalleryWindow::windowGalleryDidClosedNotification, nullptr, call(&ViewGallery::handleWindowGalleryDidClosed)));
    // Repeats of these notifications do no harm, because closeGalleryWindow returns at once when
    // the window is hidden or already closing.
    for (const char* closing : {windowDialogDidOpenedNotification, FullScreenWindow::windowFullScreenDidClosedNotification,
                                FullScreenWindow::windowFullScreenDidChangedNotification})
        notificationTokens_.push_back(center.addObserver(closing, nullptr, call(&ViewGallery::closeGalleryWindow)));
}

void ViewGallery::openGalleryWindow() {
    // Only one of the two floating windows is shown at a time; viewChapter_ stays null until
    // setViewChapter is called, and then this step is skipped.
    if (viewChapter_ && viewChapter_->isVisibleWindow()) viewChapter_->closeChapterWindow();
    // A new opening starts with nothing chosen, so a close without a choice plays nothing.
    isPlay_ = false;
    outlets_.roundedView.setViewAttr(openedAlphaValue, openedRadius);
    outlets_.galleryMatrix.initMatrix();
    outlets_.galleryWindow.open();
    emit stateChanged();
}

// A hidden window is left alone: a fade-out would only announce a close nobody saw.
void ViewGallery::closeGalleryWindow() {
    if (!outlets_.galleryWindow.isVisible() || outlets_.galleryWindow.isClosing()) return;
    outlets_.galleryWindow.close();
    emit stateChanged();
}

void ViewGallery::changeGalleryWindow() {
    if (isVisibleWindow()) closeGalleryWindow();
    else openGalleryWindow();
}

// The grid's item is looked up again by its identifier: it may have been deleted behind the
// open gallery.
void ViewGallery::playItem() {
    const ObjectRef& selected = outlets_.galleryMatrix.selectedObject();
    if (!selected) return;
    // A deleted record counts as no match without a search; otherwise the file list is searched
    // for the selected item's uniqueId, and an empty result means the item is gone.
    const auto records = selected->isDeleted()
                             ? std::vector<ObjectRef>()
                             : outlets_.tbArrayController.getObjectsWithPred(
                                   keys::filelist, platform::objectstore::Predicate::equal(keys::uniqueId, selected->stringValue(keys::uniqueId)));
    if (records.empty()) {
        alertItemIsNotFound();
        return;
    }
    isPlay_ = true;
    itemObject_ = records.front();
    const int index = outlets_.galleryMatrix.selectedIndex();
    ArrayController& filelist = outlets_.filelistArrayController;
    // The grid index selects the same row only while it is in range; for example, index 5 with 3
    // arranged objects leaves the selection as it was.
    if (index >= 0 && index < static_cast<int>(filelist.arrangedObjects().size())) filelist.setSelectionIndexes({index});
    // With auto-close on, playback waits for handleWindowGalleryDidClosed, which reads the isPlay_
    // set above.
    if (userDefaultsExtension_::defaultBoolValue(QString::fromLatin1(autoCloseKey))) closeGalleryWindow();
    else playSelectedItem(false, true);
}

void ViewGallery::playSelectedItem(bool isOpen, bool isFront) {
    if (!itemObject_) return;
    // The record can be deleted between the choice and the close that plays it.
    if (itemObject_->isDeleted()) {
        alertItemIsNotFound();
        return;
    }
    outlets_.viewPlayer.setPlayerView(itemObject_, true, isOpen, isFront);
}

bool ViewGallery::isVisibleWindow() const {
    return outlets_.galleryWindow.isVisible() && !outlets_.galleryWindow.isClosing();
}

bool ViewGallery::isKeyWindow() const { return outlets_.galleryWindow.isActiveWindow(); }

void ViewGallery::handleWindowGalleryDidClosed() {
    outlets_.galleryMatrix.clearMatrix();
    // The flag is read and cleared before playing, so the next close without a new choice plays
    // nothing.
    const bool playsNow = isPlay_ && userDefaultsExtension_::defaultBoolValue(QString::fromLatin1(autoCloseKey));
    isPlay_ = false;
    if (playsNow) playSelectedItem(true, false);
    emit stateChanged();
}

void ViewGallery::alertItemIsNotFound() {
    dialogExtension_::displayMessage(outlets_.alerts, this, QStringLiteral("alert"), QStringLiteral("Can not play item."),
                                     QStringLiteral("Item is not found."), QStringLiteral("Cancel"));
}

}  // namespace cinebrook
