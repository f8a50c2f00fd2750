#pragma once

#include "ManagedObject.h"
#include "NotificationCenter.h"

#include <QObject>

#include <vector>

namespace cinebrook {

class AlertPresenter;
class ArrayController;
class GalleryMatrix;
class GalleryWindow;
class RoundedView;
class TBArrayController;
class ViewChapter;
class ViewPlayer;

// The controller of the gallery: a floating window over the player showing the main window's
// current result as pages of thumbnails, from which an item is chosen and played. Opening fills
// the grid from the shared selection and closes the chapter window; closing empties it. With
// "optGalleryAutoClose" on, playing fades the gallery out first and plays once it has closed,
// with the player window made key; off, the item plays at once behind the gallery. Every alert
// or open panel and every full-screen change of the player closes the gallery. Main thread only.
class ViewGallery : public QObject {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    static constexpr const char* autoCloseKey = "optGalleryAutoClose";
    static constexpr float openedAlphaValue = 0.5f;
    static constexpr float openedRadius = 20.0f;

    // What the controller works with; none of it is owned.
    struct Outlets {
        ViewPlayer& viewPlayer;
        TBArrayController& tbArrayController;
        ArrayController& filelistArrayController;
        GalleryMatrix& galleryMatrix;
        GalleryWindow& galleryWindow;
        RoundedView& roundedView;
        AlertPresenter& alerts;
    };

    explicit ViewGallery(const Outlets& outlets, QObject* parent = nullptr);
    ~ViewGallery() override;
    ViewGallery(const ViewGallery&) = delete;
    ViewGallery& operator=(const ViewGallery&) = delete;

    // The two windows close each other: set once both controllers exist.
    void setViewChapter(ViewChapter* viewChapter) { viewChapter_ = viewChapter; }
    // Set-up once the window and its grid are built: the observers.
    void awakeFromNib();

    // Actions.
    void openGalleryWindow();
    void closeGalleryWindow();
    void changeGalleryWindow();
    void playItem();
    void playSelectedItem(bool isOpen, bool isFront);

    // State queries. A window fading out counts as closed already.
    bool isVisibleWindow() const;
    bool isNotVisibleWindow() const { return !isVisibleWindow(); }
    bool isKeyWindow() const;

    const ObjectRef& itemObject() const { return itemObject_; }
    bool isPlay() const { return isPlay_; }

signals:
    // Something the state queries read may have changed.
    void stateChanged();

private:
    void handleWindowGalleryDidClosed();
    void alertItemIsNotFound();

    Outlets outlets_;
    ViewChapter* viewChapter_ = nullptr;
    ObjectRef itemObject_;
    bool isPlay_ = false;
    std::vector<platform::NotificationCenter::Token> notificationTokens_;
};

}  // namespace cinebrook
