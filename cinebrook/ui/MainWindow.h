#pragma once

#include <QMainWindow>


class QAction;
class QProgressBar;
class QPushButton;
class QSlider;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace cinebrook {

class BoxSelectArraylist;
class ButtonForContextMenu;
class ButtonForMenu;
class PolishedWindow;
class BoxSelectMatrixItem;
class ItemSearchField;

// The library window's shell: the File and Edit menus and the regions that the playlist
// tree, preview, search field, item table or grid and status line fill:
//   spvMain (side by side): [spvNavi (stacked): playlist | preview]
//                           [spvHead (side by side): search | head tools; result; status]
// The result, status and slider areas are stacks with one page per view mode (0 table,
// 1 grid); the table and grid pages are empty until their views are put in. The status pages
// are wheel boxes: the wheel there steps through the list (table) or moves in the grid.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Shows the text as it is: Qt would take "[*]" in a title for the modified marker.
    void setPlainWindowTitle(const QString& title);

    QAction* saveAction() const { return saveAction_; }
    QAction* quitAction() const { return quitAction_; }
    QAction* prefsAction() const { return prefsAction_; }
    QAction* undoAction() const { return undoAction_; }
    QAction* redoAction() const { return redoAction_; }
    QAction* selectAllAction() const { return selectAllAction_; }

    QSplitter* spvMain() const { return spvMain_; }
    QSplitter* spvNavi() const { return spvNavi_; }
    QSplitter* spvHead() const { return spvHead_; }
    QWidget* playlistRegion() const { return playlistRegion_; }
    QWidget* previewRegion() const { return previewRegion_; }
    QWidget* searchRegion() const { return searchRegion_; }
    QWidget* headToolsRegion() const { return headToolsRegion_; }
    QWidget* resultRegion() const { return resultRegion_; }
    QWidget* statusRegion() const { return statusRegion_; }

    ItemSearchField* searchField() const { return searchField_; }
    QStackedWidget* tabViewMainResult() const { return tabViewMainResult_; }
    QStackedWidget* tabViewMainStatus() const { return tabViewMainStatus_; }
    QStackedWidget* tabViewMainSlider() const { return tabViewMainSlider_; }
    QWidget* tablePage() const { return tablePage_; }
    QWidget* gridPage() const { return gridPage_; }
    QSlider* rowHeightSlider() const { return rowHeightSlider_; }
    QToolButton* btnTabViewMainTable() const { return btnTabViewMainTable_; }
    QToolButton* btnTabViewMainGrid() const { return btnTabViewMainGrid_; }
    ButtonForContextMenu* btnPlay() const { return btnPlay_; }
    QPushButton* btnPagePrev() const { return btnPagePrev_; }
    QPushButton* btnPageNext() const { return btnPageNext_; }
    // The shown range of the grid; it opens the page menu.
    QToolButton* txtPageResult() const { return txtPageResult_; }
    // "optMainMatrixCellScale" in tenths.
    QSlider* matrixCellScaleSlider() const { return matrixCellScaleSlider_; }
    BoxSelectArraylist* boxSelectArraylist() const { return boxSelectArraylist_; }
    BoxSelectMatrixItem* boxSelectMatrixItem() const { return boxSelectMatrixItem_; }
    QProgressBar* indProc() const { return indProc_; }
    // Opens the item commands under itself.
    ButtonForMenu* btnItemAction() const { return btnItemAction_; }
    PolishedWindow& polishedWindow() const { return *polishedWindow_; }

signals:
    // The window is closing (its close was not refused).
    void windowWillClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildRegions();
    void fillSearchRegion();
    void fillHeadToolsRegion();
    void fillResultRegion();
    void fillStatusRegion();
    QWidget* buildStatusPages();
    QWidget* buildSliderPages();

    QAction* saveAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QAction* prefsAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QSplitter* spvMain_ = nullptr;
    QSplitter* spvNavi_ = nullptr;
    QSplitter* spvHead_ = nullptr;
    QWidget* playlistRegion_ = nullptr;
    QWidget* previewRegion_ = nullptr;
    QWidget* searchRegion_ = nullptr;
    QWidget* headToolsRegion_ = nullptr;
    QWidget* resultRegion_ = nullptr;
    QWidget* statusRegion_ = nullptr;
    ItemSearchField* searchField_ = nullptr;
    QStackedWidget* tabViewMainResult_ = nullptr;
    QStackedWidget* tabViewMainStatus_ = nullptr;
    QStackedWidget* tabViewMainSlider_ = nullptr;
    QWidget* tablePage_ = nullptr;
    QWidget* gridPage_ = nullptr;
    QSlider* rowHeightSlider_ = nullptr;
    QToolButton* btnTabViewMainTable_ = nullptr;
    QToolButton* btnTabViewMainGrid_ = nullptr;
    ButtonForContextMenu* btnPlay_ = nullptr;
    QPushButton* btnPagePrev_ = nullptr;
    QPushButton* btnPageNext_ = nullptr;
    QToolButton* txtPageResult_ = nullptr;
    QSlider* matrixCellScaleSlider_ = nullptr;
    BoxSelectArraylist* boxSelectArraylist_ = nullptr;
    BoxSelectMatrixItem* boxSelectMatrixItem_ = nullptr;
    QProgressBar* indProc_ = nullptr;
    ButtonForMenu* btnItemAction_ = nullptr;
    PolishedWindow* polishedWindow_ = nullptr;  // owned by the window
};

}  // namespace cinebrook
