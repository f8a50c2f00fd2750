#pragma once

#include <QAbstractItemView>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QMimeData;
class QSlider;

namespace cinebrook {

class ArrayController;
class CMFilelistHeader;
class FilelistTableModel;
class PreferenceObserver;
class TableColumnManager;

// The library as a table: the arranged objects of the shared "filelist" controller, one row
// per item, with a header menu for the optional columns, a context menu for the items, drags
// out to the playlists and to other applications, and file drops from other applications.
// The row selection and the controller's selection are kept one and the same, and the current
// row, which the keys move from, is always one of the selected rows: a selection made
// elsewhere (the grid, the player, an import) moves it and is scrolled into view. Column state
// and sort order are read at set-up and written when the table's window closes. Talks to
// the main window only through its signals. Main thread only.
class FilelistTableView : public QTableView {
    Q_OBJECT

public:
    static inline const QString columnStateKey = QStringLiteral("stateTableColumnFilelist");
    static inline const QString sortDescriptorKey = QStringLiteral("sortDescColumnFilelist");
    static inline const QString rowHeightKey = QStringLiteral("optMainRowHeight");
    static inline const QString fontSizeKey = QStringLiteral("optFontSizeList");

    // The slider, when given, shows the row height and changes it.
    FilelistTableView(ArrayController& filelistArrayController, QSlider* sliderRowHeight, QWidget* parent = nullptr);
    ~FilelistTableView() override;

    // The item context menu, opened by the right button on a row; not owned.
    void setItemContextMenu(QMenu* cmFilelist) { cmFilelist_ = cmFilelist; }

    FilelistTableModel& tableModel() const { return *model_; }
    TableColumnManager& columnManager() const { return *tcm_; }
    CMFilelistHeader& headerMenu() const { return *cmFilelistHeader_; }

    // The height chosen for the default list font size; a larger size adds what the
    // description's lines grow by, so the rows show the same lines at any size. Keeps the row
    // selected last in view.
    void changeRowHeight(float height);
    // An entry of the header menu was chosen.
    void changeColumnState(const QAction& sender);
    bool isShowColumn(const QString& identifier) const;
    // Writes the column state and the sort order.
    void windowWillClose();
    // The records changed in place: every cell is asked again, then itemsReloaded().
    void itemInfoDidChanged();

    // The picture that follows the pointer while rows are dragged: the count on a red label
    // in the top right corner, the video icon behind it.
    static QImage dragImage(int rowCount);
    // Where a drop at this point of the viewport would go.
    DropIndicatorPosition dropPositionAt(const QPoint& viewportPoint) const;
    // Copy is offered only for local files from elsewhere dropped between rows (or below them).
    bool validateDrop(const QMimeData* data, const QObject* source, DropIndicatorPosition position) const;
    static QStringList droppedFilePaths(const QMimeData* data);

signals:
    void playItemRequested();
    // The local files of an accepted drop, 0.1 s after the drop, once the drag has ended.
    void filesDropped(const QStringList& paths);
    void itemsReloaded();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event = nullptr) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void awakeFromNib(QSlider* sliderRowHeight);
    void applyRowHeight();
    void listFontSizeChanged();
    void setDefaultColumnWidths();
    void rightMouseDown(QMouseEvent* event);
    void headerClicked(int section);
    void showSortIndicator();
    std::vector<int> selectedRows() const;
    void pushSelectionToController();
    void pullSelectionFromController();
    void followControllerSelection();
    void keepCurrentInSelection();
    void showSelectedRows();
    int firstShownColumn() const;
    void watchWindow();

    ArrayController& filelistArrayController_;
    FilelistTableModel* model_;
    std::unique_ptr<TableColumnManager> tcm_;
    float chosenRowHeight_ = 0;
    std::unique_ptr<PreferenceObserver> fontSizeObserver_;
    CMFilelistHeader* cmFilelistHeader_ = nullptr;
    QPointer<QMenu> cmFilelist_;
    QPointer<QWidget> watchedWindow_;
    std::uint64_t itemInfoObserver_ = 0;  // a token of the default notification centre
    bool syncingSelection_ = false;
    bool movingCurrentOnly_ = false;
    bool pressOpenedItemMenu_ = false;
};

}  // namespace cinebrook
