#pragma once

#include "FadingWindow.h"

#include <QSizeF>

namespace cinebrook {

// The floating window of the chapter pictures: a share of its screen, centred when it is made; it fades in
// and out over half a second and posts "windowChapterDidClosed" once it has closed. Its
// controller ViewChapter fills and opens it. Main thread only.
class ChapterWindow : public FadingWindow {
    Q_OBJECT

public:
    static constexpr const char* windowChapterDidClosedNotification = "windowChapterDidClosed";
    static constexpr int fadeDurationMilliseconds = 500;
    static constexpr QSizeF screenShare{0.6, 0.6};

    explicit ChapterWindow(QWidget* transientFor = nullptr);

    // Set-up once made: sized and centred.
    void awakeFromNib();
};

}  // namespace cinebrook
