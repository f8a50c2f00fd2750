#pragma once

#include "ManagedObject.h"
#include "MatrixPageTarget.h"
#include "MatrixView.h"
#include "WheelNotchCounter.h"

#include <QPointer>

#include <functional>

class QAbstractButton;

namespace cinebrook {

class ArrayController;

// The gallery's grid: pages of 5 x 2 library items (the arranged objects of the shared
// "filelist" controller) filling the view, with a single selection of its own that leaves the
// controller's untouched. Arrows move by 5 and 1 across pages, the wheel as a BoxSelectMatrixItem,
// Return and a double-click call back to play; a press selects and then goes on to the window,
// which moves itself. The window's controller fills it (initMatrix), reads the selected item
// and empties it (clearMatrix). Main thread only.
class GalleryMatrix : public MatrixView, public MatrixPageTarget {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    static constexpr int galleryColumns = 5;
    static constexpr int galleryRows = 2;

    struct Callbacks {
        std::function<void()> playItem;  // plays the selected item
    };

    explicit GalleryMatrix(ArrayController& filelistArrayController, QWidget* parent = nullptr);

    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }
    // Not owned; any may be null. The label is a widget with a "text" property. The play
    // button gets the space bar.
    void setControls(QWidget* txtPageResult, QAbstractButton* btnPlay, QAbstractButton* btnPagePrev, QAbstractButton* btnPageNext);

    // Selects the controller's first selected item (the first item without one) and shows its page.
    void initMatrix();
    // The page of the selected item, always built anew.
    void changeMatrix();
    void clearMatrix();
    void changeMatrixPage(int tag);
    void moveMatrixPage(int page) override;

    // The selected item; null when none is marked.
    const ObjectRef& selectedObject() const { return selectedObject_; }
    int selectedIndex() const { return selectedIndex_; }
    int startIndex() const override { return startIndex_; }
    int endIndex() const { return endIndex_; }
    int totalResults() const override;
    int maxResults() const override { return galleryColumns * galleryRows; }
    QSizeF calcCellSize() const;

    void selectMovedCell(MoveDirection direction, bool isShift, bool isCmd) override;
    bool selectIndexCell(int index);

protected:
    std::unique_ptr<MatrixCell> makeBlankCell() const override;
    void contentResized() override;
    Qt::ScrollBarPolicy verticalScrollBarPolicy() const override { return Qt::ScrollBarAlwaysOff; }

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void createMatrix(int startIndex, int endIndex);
    void updateSelectedCell();
    void setPageResultStatus();
    void changeButtonEnable();
    void handleMouseDown(QMouseEvent* event, bool isDoubleClick);
    int lastIndex() const { return totalResults() - 1; }

    ArrayController& filelistArrayController_;
    Callbacks callbacks_;
    QPointer<QWidget> txtPageResult_;
    QPointer<QAbstractButton> btnPlay_;
    QPointer<QAbstractButton> btnPagePrev_;
    QPointer<QAbstractButton> btnPageNext_;
    ObjectRef selectedObject_;
    int selectedIndex_ = 0;
    int startIndex_ = 0;
    int endIndex_ = 0;
    WheelNotchCounter wheelNotches_;
};

}  // namespace cinebrook
