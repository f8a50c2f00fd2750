#pragma once

#include "LastStateKeeper.h"
#include "ManagedObject.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

#include <memory>

class QAbstractButton;
class QMenu;
class QMimeData;

namespace cinebrook {

class AlertPresenter;
class Cinebrook_AppDelegate;
class FileItemManager;
class PlaylistTreeModel;
class TBArrayController;
class TreeController;
class ViewMain;

// The playlist tree of the library window: playlists and the folders that hold them, from the
// playlist tree controller. Selecting a node shows its items in the main window; nodes are
// created, renamed (by a slow second click or the rename command), deleted and moved here;
// library items and movie files dropped on a playlist join it. Keeps its expanded folders and
// selected row across runs. Main thread only.
class PlaylistOutlineView : public QTreeView, public LastStateKeeper {
    Q_OBJECT

public:
    using ObjectRef = platform::objectstore::ObjectRef;

    struct Outlets {
        ViewMain* viewMain = nullptr;
        TBArrayController* tbArrayController = nullptr;
        FileItemManager* fileItemManager = nullptr;
        TreeController* playlistTreeController = nullptr;
        Cinebrook_AppDelegate* appDelegate = nullptr;
        AlertPresenter* alerts = nullptr;
        QAbstractButton* btnAdd = nullptr;
        QAbstractButton* btnRemove = nullptr;
        QMenu* cmPlaylist = nullptr;
    };

    // Renaming is armed this long after the selection changes; a click then waits this long
    // before it starts editing.
    static constexpr int renameArmDelayMs = 200;
    static constexpr int renameDelayMs = 500;
    // Dropped files are imported this long after the drop, once the drag has ended.
    static constexpr int importDelayMs = 100;

    static const QString playlistPboardType;
    static const QString optLastSelectedIndexKey;
    static constexpr int noRowStored = -1;
    static const QString newPlaylistTitle;
    static const QString newFolderTitle;

    explicit PlaylistOutlineView(const Outlets& outlets, QWidget* parent = nullptr);
    ~PlaylistOutlineView() override;

    // Actions.
    void addPlaylist();
    void addFolder();
    void removeItem();
    // Null: the same as selectRowOff.
    void showItem(const ObjectRef& node);
    void searchItem();
    void selectRowOff();
    void editSelectedRow();

    // Queries.
    bool isSelectPlaylist() const;
    bool isSelectFolder() const;
    bool isDisplay() const;
    ObjectRef selectedNode() const;
    bool isRenameArmed() const { return canRename_; }
    bool isTimerPending() const { return timer_ && timer_->isActive(); }
    bool isEditingTitle() const { return state() == EditingState; }

    void storeLastState() override;
    void restoreLastState();

    // Nodes: a new one with a fresh identifier, not yet placed; placing one (last among the
    // target's children when `maxNum`); selecting its row.
    ObjectRef createFile(const QString& title, bool isFolder);
    void addItemToParent(const ObjectRef& target, const ObjectRef& node, bool maxNum);
    void selectRowOfItem(const ObjectRef& node);
    // Every node beneath `node` and the node, children first.
    void removeTreeItems(const ObjectRef& node);

    // Drags. A drag of a node carries "PlaylistPboardType" without data; the node is held
    // here until the drag ends. A drop names its target node (null: the top level) and a
    // position among the target's children, or playlistTreeRules::dropOnTarget.
    QMimeData* writeItems(const ObjectRef& node);
    void dragEnded();
    Qt::DropAction validateDrop(const QMimeData* data, Qt::DropActions offered, const QObject* source,
                                const ObjectRef& target, int position) const;
    bool acceptDrop(const QMimeData* data, const QObject* source, const ObjectRef& target, int position);
    struct DropTarget {
        ObjectRef node;
        int position = -1;
        QRect indicator;
        bool onRow = false;
    };
    DropTarget dropTargetAt(const QPoint& point) const;

    void setControlButton();

signals:
    // Emitted when the selected node changes (commands that read it refresh).
    void selectedNodeChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void awakeFromNib();
    void addFile(const QString& title, bool isFolder);
    void clickItem(const QModelIndex& index);
    void doubleClickItem();
    void showSelectedNode();
    void searchItemWithItem(const ObjectRef& node);
    void retitleShownNode();
    void importItemWithParams(const ObjectRef& target, const QStringList& paths);
    void expandWithSubfolders(const QModelIndex& index);
    std::vector<ObjectRef> getObjectFromPlaylist(const ObjectRef& parent) const;
    std::vector<ObjectRef> droppedRecords(const QMimeData* data) const;
    bool isOwnNodeDrag(const QMimeData* data, const QObject* source) const;
    void selectIndex(const QModelIndex& index);
    void secondaryClick(const QPoint& point);
    QModelIndex visibleRow(int row) const;
    int rowNumberOf(const QModelIndex& index) const;
    int visibleRowCount() const;
    void keepViewState();
    void restoreViewState();
    void arrangedObjectsChanged();

    // One timer slot for arming and renaming; starting one stops the other.
    void enableClickToRenameAfterDelay();
    void startTimerWithTimeInterval(int milliseconds, void (PlaylistOutlineView::*action)());
    void stopTimer();
    void enableClickToRenameByTimer();
    void renameByTimer();

    Outlets outlets_;
    PlaylistTreeModel* model_ = nullptr;
    ObjectRef dragOutItem_;
    ObjectRef dragOutParentItem_;
    ObjectRef dragOutSelectedItem_;
    bool dragOutSelected_ = false;
    bool nodeDragRunning_ = false;
    QString previousUniqueId_;
    // Off while a command selects a row and hands it over itself.
    bool followsSelection_ = true;
    // The node last handed to the main window (null: the library) and the title it went with.
    ObjectRef shownNode_;
    QString shownTitle_;
    bool restoreLastState_ = false;
    QMetaObject::Connection restoreObservation_;
    bool canRename_ = false;
    std::unique_ptr<QTimer> timer_;
    QRect dropIndicator_;
    // Kept across a rebuild of the rows.
    std::vector<ObjectRef> expandedNodes_;
    ObjectRef keptSelection_;
    bool rebuilding_ = false;
};

}  // namespace cinebrook
