/*
 * Hands FadingWindow the fade time and the close notification; awakeFromNib sizes the window to
 * 0.6 of its screen each way.
 */
#include "ChapterWindow.h"

namespace cinebrook {

ChapterWindow::ChapterWindow(QWidget* transientFor)
    : FadingWindow(fadeDurationMilliseconds, windowChapterDidClosedNotification, transientFor) {
    setObjectName(QStringLiteral("chapterWindow"));
}

void ChapterWindow::awakeFromNib() { setWindowRect(screenShare, true); }

}  // namespace cinebrook
