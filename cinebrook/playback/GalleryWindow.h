#pragma once

#include "FadingWindow.h"

#include <QSizeF>

namespace cinebrook {

// The floating window of the gallery: a share of its screen, centred when it is made; it fades in
// and out over half a second and posts "windowGalleryDidClosed" once it has closed. Its
// controller ViewGallery fills and opens it. Main thread only.
class GalleryWindow : public FadingWindow {
    Q_OBJECT

public:
    static constexpr const char* windowGalleryDidClosedNotification = "windowGalleryDidClosed";
    static constexpr int fadeDurationMilliseconds = 500;
    static constexpr QSizeF screenShare{0.8, 0.5};

    explicit GalleryWindow(QWidget* transientFor = nullptr);

    // Set-up once made: sized and centred.
    void awakeFromNib();
};

}  // namespace cinebrook
