#pragma once

#include "ManagedObject.h"
#include "MatrixPageTarget.h"
#include "MatrixView.h"
#include "PreferenceObserver.h"

#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;

class QMimeData;

namespace cinebrook {

class ArrayController;

// The library as a paged grid of thumbnails: one page of the shared "filelist" controller's
// arranged objects at a time, its marks kept one with the controller's selection, so that
// table, grid, preview and information panel always show one selection. The page follows the
// selected item (or the item last clicked or moved to); its size is "optMaxResultsType"'s, its
// columns follow the width and the cell size preference. Arrow keys move (with Shift and Ctrl),
// clicks select on release, a double-click plays, the right button opens the item menu; items
// drag out as links, and files dropped from elsewhere are imported. Reaches the main window
// only through the callbacks and the controls it is given. Main thread only.
class ThumbsMatrix : public MatrixView, public MatrixPageTarget {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    static inline const QString maxResultsTypeKey = QStringLiteral("optMaxResultsType");
    static inline const QString tabViewMainIndexKey = QStringLiteral("optTabViewMainIndex");
    static inline const QString cellScaleKey = QStringLiteral("optMainMatrixCellScale");
    // Lets the drop end before the import's questions and progress show.
    static constexpr int dropImportDelayMilliseconds = 100;

    struct Callbacks {
        std::function<void()> playItem;                                  // plays the first selected item
        std::function<void(const QStringList&)> importItemWithFilePaths;  // imports dropped files
    };

    explicit ThumbsMatrix(ArrayController& filelistArrayController, QWidget* parent = nullptr);
    ~ThumbsMatrix() override;

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    // The label of the shown range (a widget with a "text" property) and the page buttons
    // (tags 0 previous and 1 next; their clicks are the caller's to connect); not owned.
    void setPageControls(QWidget* txtPageResult, QAbstractButton* btnPagePrev, QAbstractButton* btnPageNext);
    void setItemContextMenu(QMenu* cmFilelist) { cmFilelist_ = cmFilelist; }

    // Refresh: the page of the selected (or pointed) item, rebuilt when it or the arrangement
    // changed, then marks, label and buttons.
    void changeMatrix();
    // Tag 0 the previous page, any other the next one.
    void changeMatrixPage(int tag);
    void moveMatrixPage(int page) override;
    // The shown page only.
    void selectAll();
    // The cell size preference changed (after it was stored).
    void changeCellSize();
    void changeMatrixCols() { changeCellSize(); }
    // Re-flows the shown cells for the current columns; no cell is rebuilt.
    void retileMatrix();
    // The shown records changed in place: the page is built again.
    void itemInfoDidChanged();

    void selectMovedCell(MoveDirection direction, bool isShift, bool isCmd) override;
    // False, doing nothing, for a target outside the items.
    bool selectIndexCell(int index, bool isShift, bool isCmd);

    int startIndex() const override { return startIndex_; }
    int endIndex() const { return endIndex_; }
    int selectedIndex() const { return selectedIndex_; }
    int pointedIndex() const { return pointedIndex_; }
    int totalResults() const override;
    int maxResults() const override;
    int maxCols() const;
    QSizeF calcCellSize(int columns) const;

    // Drops: files from anywhere but this grid are imported.
    bool acceptsDrop(const QMimeData* data, const QObject* source) const;
    bool performDrop(const QMimeData* data, const QObject* source);
    // What a drag from the item at that position carries: the selection when the item is in
    // it, else the item alone.
    std::vector<ObjectRef> dragItems(int position) const;

protected:
    std::unique_ptr<MatrixCell> makeBlankCell() const override;
    void contentResized() override;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void observe();
    void createMatrix(int startIndex, int endIndex);
    void updateSelectedCell();
    void setPageResultStatus();
    void changePageButtonEnable();
    void changeSelectionIndexes(int index, bool isShift, bool isCmd);
    void setControllerSelection(const std::vector<int>& indexes);
    void handleMouseDown(QMouseEvent* event, bool isDoubleClick);
    void startDrag(int position);
    void importDroppedFiles();
    int lastIndex() const { return totalResults() - 1; }

    ArrayController& filelistArrayController_;
    Callbacks callbacks_;
    QPointer<QWidget> txtPageResult_;
    QPointer<QAbstractButton> btnPagePrev_;
    QPointer<QAbstractButton> btnPageNext_;
    QPointer<QMenu> cmFilelist_;

    int selectedIndex_ = 0;
    int pointedIndex_ = 0;
    int startIndex_ = 0;
    int endIndex_ = 0;
    bool isChangedArray_ = false;
    bool isChangedIndex_ = false;
    bool isPointedCell_ = false;

    std::uint64_t selectionNotices_ = 0;  // selection notifications seen, to tell a change made
    std::optional<QPoint> dragStartPoint_;
    std::vector<QStringList> droppedPaths_;
    QTimer dropImportTimer_;
    std::unique_ptr<PreferenceObserver> maxResultsObserver_;
    std::unique_ptr<PreferenceObserver> tabViewMainIndexObserver_;
    std::uint64_t itemInfoObserver_ = 0;  // a token of the default notification centre
};

}  // namespace cinebrook
