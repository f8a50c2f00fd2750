/*
 * Sets up the gallery's fading window, named "galleryWindow", and sizes it to a share of its
 * screen once made.
 */
#include "GalleryWindow.h"

namespace cinebrook {

GalleryWindow::GalleryWindow(QWidget* transientFor)
    : FadingWindow(fadeDurationMilliseconds, windowGalleryDidClosedNotification, transientFor) {
    setObjectName(QStringLiteral("galleryWindow"));
}

void GalleryWindow::awakeFromNib() { setWindowRect(screenShare, true); }

}  // namespace cinebrook
