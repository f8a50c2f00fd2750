#pragma once

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace cinebrook {

class ChapterMatrix;
class ChapterWindow;
class GalleryMatrix;
class GalleryWindow;
class RoundedView;

// What the layouts made inside the gallery and chapter windows (children of the windows).
struct GalleryContent {
    RoundedView* roundedView = nullptr;
    QScrollArea* scrollView = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnPagePrev = nullptr;  // tag 0
    QPushButton* btnPageNext = nullptr;  // tag 1
    QToolButton* txtPageResult = nullptr;
};

struct ChapterContent {
    RoundedView* roundedView = nullptr;
    QLabel* txtTitle = nullptr;
    QScrollArea* scrollView = nullptr;
    QPushButton* btnPlay = nullptr;
    QPushButton* btnAdd = nullptr;  // tag 0: a chapter at the current second
    QPushButton* btnRemove = nullptr;
    QToolButton* btnGear = nullptr;
};

// Fills the gallery window: the rounded background, the grid's scroll view filling it, and below
// the grid the play button, the page buttons and the result line that opens the page menu. The
// grid is put in afterwards.
GalleryContent layOutGalleryWindow(GalleryWindow& window);

// Fills the chapter window: the rounded background, the item's title, the grid's scroll view,
// and a row of the play, add, remove and gear buttons (the gear's menu is given later).
ChapterContent layOutChapterWindow(ChapterWindow& window);

}  // namespace cinebrook
