/*
 * Shows the playlist tree, folders and playlists stored as records, in a QTreeView over a
 * PlaylistTreeModel of the tree controller, and turns selection, clicks, keys and drags into
 * changes of those records. selectionChanged mirrors the selected row into the model and the
 * controller and hands a changed node to the main view as a search over the playlists beneath it;
 * previousUniqueId_ keeps one node from being handed over twice. keepViewState and
 * restoreViewState carry expansion and selection across a model reset while rebuilding_ mutes
 * selectionChanged. Expansion and the selected visible row are stored by storeLastState and read
 * back once by restoreLastState.
 */
#include "PlaylistOutlineView.h"

#include "Alert.h"
#include "Cinebrook_AppDelegate.h"
#include "DialogExtension.h"
#include "FileItemManager.h"
#include "FilelistPasteboard.h"
#include "ImageAndTextCell.h"
#include "ItemIdentifierCounter.h"
#include "PlaylistIcon.h"
#include "PlaylistTreeModel.h"
#include "PlaylistTreeRules.h"
#include "RecordKeys.h"
#include "TBArrayController.h"
#include "TreeController.h"
#include "UserDefaultsExtension.h"
#include "ViewMain.h"

#include <QAbstractButton>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>

namespace cinebrook {

namespace rules = playlistTreeRules;
using platform::objectstore::Predicate;
using platform::objectstore::SortDescriptor;

// The type carries an empty payload: which node is dragged is held in dragOutItem_ while the drag
// runs.
const QString PlaylistOutlineView::playlistPboardType = QStringLiteral("PlaylistPboardType");
// The stored value is a position among visible rows counted top down, not a node identifier;
// restoreLastState reads it only after expanding the stored folders, so the count lines up.
const QString PlaylistOutlineView::optLastSelectedIndexKey = QStringLiteral("optLastSelectedIndexForPlaylist");
const QString PlaylistOutlineView::newPlaylistTitle = QStringLiteral("New Playlist");
const QString PlaylistOutlineView::newFolderTitle = QStringLiteral("New Folder");

// awakeFromNib runs first; then each ancestor below the window gets this view as its event filter,
// so moves and resizes of the surrounding panes reach eventFilter.
PlaylistOutlineView::PlaylistOutlineView(const Outlets& outlets, QWidget* parent) : QTreeView(parent), outlets_(outlets) {
    awakeFromNib();
    for (QWidget* ancestor = parent; ancestor && !ancestor->isWindow(); ancestor = ancestor->parentWidget())
        ancestor->installEventFilter(this);
}

PlaylistOutlineView::~PlaylistOutlineView() {
    // Cuts the one-shot restore connection in case the first re-arrangement never came.
    QObject::disconnect(restoreObservation_);
    if (timer_) timer_->stop();
}

void PlaylistOutlineView::awakeFromNib() {
    model_ = new PlaylistTreeModel(*outlets_.playlistTreeController, this);
    setModel(model_);
    setItemDelegate(new ImageAndTextCell(this));
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    // No edit trigger: editing starts only through editSelectedRow, from a new node or a delayed
    // click to rename.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);  // drawn here: the indicator follows this view's own drop rules
    setDragDropMode(DragDrop);
    // doubleClickItem toggles folders itself; Qt's own expanding on double click would toggle a
    // second time.
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) { clickItem(index); });
    connect(this, &QTreeView::doubleClicked, this, [this] { doubleClickItem(); });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { keepViewState(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { restoreViewState(); });
    // This connection lasts for the view's life, unlike the one-shot restore connection below.
    connect(outlets_.playlistTreeController, &TreeController::arrangedObjectsChanged, this, [this] { retitleShownNode(); });
    // The stored state is restored once the tree first has its contents: at the first
    // re-arrangement, which setting the order below brings about.
    restoreObservation_ = connect(outlets_.playlistTreeController, &TreeController::arrangedObjectsChanged, this,
                                  [this] { arrangedObjectsChanged(); });
    // Siblings show in ascending order of their index values, which addItemToParent and
    // renumberAfterMove keep.
    outlets_.playlistTreeController->setSortDescriptors({SortDescriptor{recordKeys::index, true}});
    setControlButton();
}

void PlaylistOutlineView::arrangedObjectsChanged() {
    // Runs once: the flag stops repeats and the disconnect ends the observation after the first
    // call.
    if (restoreLastState_) return;
    restoreLastState_ = true;
    QObject::disconnect(restoreObservation_);
    restoreLastState();
}

// Actions.

void PlaylistOutlineView::addPlaylist() { addFile(newPlaylistTitle, false); }

void PlaylistOutlineView::addFolder() { addFile(newFolderTitle, true); }

void PlaylistOutlineView::addFile(const QString& title, bool isFolder) {
    // The selection is read before the new node exists, since it decides where the node goes.
    const ObjectRef target = selectedNode();
    const ObjectRef node = createFile(title, isFolder);
    if (!node) return;
    addItemToParent(target, node, true);
    // Pending changes are processed so that the tree has a row for the node before it is expanded
    // to, selected and edited.
    outlets_.appDelegate->managedObjectContext()->processPendingChanges();
    // Opens the target folder and every folder below it; selectRowOfItem selects only rows that
    // are visible.
    if (rules::isFolder(target)) expandWithSubfolders(model_->indexOf(target));
    selectRowOfItem(node);
    editSelectedRow();
}

PlaylistOutlineView::ObjectRef PlaylistOutlineView::createFile(const QString& title, bool isFolder) {
    // The counter is read before the insert; after a failed insert it is neither issued nor
    // stored.
    ItemIdentifierCounter counter = ItemIdentifierCounter::forPlaylistNodes(*outlets_.tbArrayController);
    const ObjectRef node = outlets_.appDelegate->managedObjectContext()->insertObject(recordKeys::playlist);
    if (!node) return nullptr;
    node->setValue(recordKeys::isFolder, isFolder);
    node->setValue(recordKeys::isExpand, false);
    node->setValue(recordKeys::title, title);
    node->setValue(recordKeys::uniqueId, counter.issue());
    node->setValue(recordKeys::groupNo, 0);
    node->setValue(recordKeys::labelColorNo, 0);
    // Stored only after the identifier has been given to the node.
    counter.store();
    return node;
}

// The parent is the target when it is a folder, else the target's parent when that is a folder,
// else the top level. With a playlist selected inside folder F, the new node goes into F. With
// maxNum the node's index is one above rules::maxIndex over the new parent's children, so it comes
// last.
void PlaylistOutlineView::addItemToParent(const ObjectRef& target, const ObjectRef& node, bool maxNum) {
    ObjectRef parent = target;
    if (!rules::isFolder(parent)) parent = rules::parentOf(target);
    if (!rules::isFolder(parent)) parent = nullptr;
    node->setRelatedObject(recordKeys::parent, parent);
    if (maxNum) node->setValue(recordKeys::index, rules::maxIndex(getObjectFromPlaylist(parent), node) + 1);
}

std::vector<PlaylistOutlineView::ObjectRef> PlaylistOutlineView::getObjectFromPlaylist(const ObjectRef& parent) const {
    // A null parent matches with an invalid QVariant, fetching the top-level nodes.
    const QVariant parentValue = parent ? QVariant::fromValue(parent) : QVariant();
    return outlets_.appDelegate->managedObjectContext()->fetch(
        {recordKeys::playlist, Predicate::equal(recordKeys::parent, parentValue)});
}

void PlaylistOutlineView::removeItem() {
    const ObjectRef node = selectedNode();
    if (!node) return;
    const bool folder = rules::isFolder(node);
    const int answer = dialogExtension_::displayMessageWithIcon(
        *outlets_.alerts, this, folder ? playlistIcon_::iconAlertFolder : QStringLiteral("icon_alert_playlist"),
        folder ? tr("Delete Folder?") : tr("Delete Playlist?"), folder ? tr("Delete all playlists in folder.") : QString(),
        QStringLiteral("Delete,Cancel"));
    // Only the first button, Delete, goes ahead; a folder's deletion takes everything beneath it.
    if (answer != firstButtonAnswer) return;
    removeTreeItems(node);
    outlets_.appDelegate->managedObjectContext()->processPendingChanges();
    // The deleted row took the selection with it, and the window followed to the library.
    selectRowOff();
}

void PlaylistOutlineView::removeTreeItems(const ObjectRef& node) {
    // Deleting a child changes the folder's children: walk a copy.
    const std::vector<ObjectRef> children = node->relatedObjects(recordKeys::children);
    // Depth first: children are deleted before their parent.
    for (const ObjectRef& child : children) removeTreeItems(child);
    outlets_.appDelegate->managedObjectContext()->deleteObject(node);
}

void PlaylistOutlineView::showItem(const ObjectRef& node) {
    // A null or deleted node clears the selection, which hands the empty selection on.
    if (!node || node->isDeleted()) {
        selectRowOff();
        return;
    }
    // Every ancestor is expanded first, since selectRowOfItem selects only a visible row.
    for (ObjectRef ancestor = rules::parentOf(node); ancestor; ancestor = rules::parentOf(ancestor))
        expand(model_->indexOf(ancestor));
    // The node is filtered by afresh even when it is the one shown, once.
    {
        // followsSelection_ is off while selecting, so showSelectedNode does not hand the node
        // over through selectionChanged.
        const QScopedValueRollback<bool> quiet(followsSelection_, false);
        selectRowOfItem(node);
    }
    // When the node could not be selected, whatever is selected now is handed over instead.
    if (selectedNode() != node) {
        showSelectedNode();
        return;
    }
    // Recorded before the search, so later selection changes on the same row hand over nothing.
    previousUniqueId_ = node->stringValue(recordKeys::uniqueId);
    searchItemWithItem(node);
}

void PlaylistOutlineView::searchItem() {
    const ObjectRef node = selectedNode();
    // Skips a node whose identifier is already the one shown.
    if (node && node->stringValue(recordKeys::uniqueId) == previousUniqueId_) return;
    previousUniqueId_ = node ? node->stringValue(recordKeys::uniqueId) : QString();
    searchItemWithItem(node);
}

// What the window shows follows the selected row: every change of it (a click on a row or on
// the empty space, a key, a new node, a deletion) hands the row over once; a re-arrangement
// that keeps the row hands over nothing.
void PlaylistOutlineView::showSelectedNode() {
    if (!followsSelection_) return;
    const ObjectRef node = selectedNode();
    if ((node ? node->stringValue(recordKeys::uniqueId) : QString()) == previousUniqueId_) return;
    searchItem();
}

// shownNode_ and shownTitle_ are kept so that retitleShownNode can follow a rename.
void PlaylistOutlineView::searchItemWithItem(const ObjectRef& node) {
    shownNode_ = node;
    shownTitle_ = node ? node->stringValue(recordKeys::title) : QString();
    if (!node) {
        // Nothing selected: an empty search, not a folder, with no predicate.
        outlets_.viewMain->searchWithPlaylist(QString(), QString(), false, std::nullopt);
        return;
    }
    // The identifiers of the playlists rules::playlistsBeneath gives for the node; the predicate
    // keeps records with any related playlist whose identifier is among them.
    QVariantList identifiers;
    for (const ObjectRef& playlist : rules::playlistsBeneath(node))
        identifiers.append(playlist->stringValue(recordKeys::uniqueId));
    // The key path joins the relation and the identifier key with a dot.
    const QString rltPlaylistUniqueId = QString(recordKeys::rltPlaylist) + u'.' + QString(recordKeys::uniqueId);
    outlets_.viewMain->searchWithPlaylist(node->stringValue(recordKeys::uniqueId), node->stringValue(recordKeys::title),
                                          rules::isFolder(node), Predicate::any(Predicate::in(rltPlaylistUniqueId, identifiers)));
}

void PlaylistOutlineView::selectRowOff() {
    if (!selectedNode()) return;
    // Clearing goes through selectionChanged, which hands the empty selection to the main view.
    clearSelection();
}

// A renamed node keeps being shown: only the window's title changes with it.
void PlaylistOutlineView::retitleShownNode() {
    if (!shownNode_ || shownNode_->isDeleted()) return;
    const QString title = shownNode_->stringValue(recordKeys::title);
    // Every re-arrangement calls this; the window title is set only when the title has really
    // changed.
    if (title == shownTitle_) return;
    shownTitle_ = title;
    outlets_.viewMain->setWindowTitle(title);
}

void PlaylistOutlineView::editSelectedRow() {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    setCurrentIndex(selected.front());
    edit(selected.front());
}

// Queries.

PlaylistOutlineView::ObjectRef PlaylistOutlineView::selectedNode() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    // Single selection: only the first selected row counts.
    return selected.isEmpty() ? nullptr : model_->nodeAt(selected.front());
}

bool PlaylistOutlineView::isSelectPlaylist() const {
    const ObjectRef node = selectedNode();
    return node && !rules::isFolder(node);
}

bool PlaylistOutlineView::isSelectFolder() const { return rules::isFolder(selectedNode()); }

bool PlaylistOutlineView::isDisplay() const {
    // A collapsed pane may leave the view a size of its own, cut away by the pane.
    return isVisible() && width() > 0 && height() > 0 && !visibleRegion().isEmpty();
}

void PlaylistOutlineView::setControlButton() {
    const bool display = isDisplay();
    // Add needs the controller to have a context, Remove needs a selected node, and both need the
    // view on screen.
    if (outlets_.btnAdd) outlets_.btnAdd->setEnabled(display && outlets_.playlistTreeController->context());
    if (outlets_.btnRemove) outlets_.btnRemove->setEnabled(display && selectedNode());
}

// Rows as the user sees them: top-level rows and the rows of expanded folders, top down.

namespace {

// Descends only into expanded rows. With folder A (children B, C) expanded above D, the rows are
// A, B, C, D; with A collapsed, A, D.
void collectVisible(const QTreeView& view, const QModelIndex& parent, std::vector<QModelIndex>& rows) {
    const QAbstractItemModel& model = *view.model();
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows.push_back(index);
        if (view.isExpanded(index)) collectVisible(view, index, rows);
    }
}

std::vector<QModelIndex> visibleRows(const QTreeView& view) {
    std::vector<QModelIndex> rows;
    collectVisible(view, QModelIndex(), rows);
    return rows;
}

// Visits every row whatever its expansion: a collapsed folder may still hold expanded subfolders.
void collectAll(const QAbstractItemModel& model, const QModelIndex& parent, std::vector<QModelIndex>& rows) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows.push_back(index);
        collectAll(model, index, rows);
    }
}

}  // namespace

QModelIndex PlaylistOutlineView::visibleRow(int row) const {
    const std::vector<QModelIndex> rows = visibleRows(*this);
    // A row out of range gives an invalid index, which selectIndex ignores.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : QModelIndex();
}

int PlaylistOutlineView::visibleRowCount() const { return static_cast<int>(visibleRows(*this).size()); }

int PlaylistOutlineView::rowNumberOf(const QModelIndex& index) const {
    const std::vector<QModelIndex> rows = visibleRows(*this);
    const auto found = std::find(rows.begin(), rows.end(), index);
    // -1 for an index not among the visible rows: invalid, or beneath a collapsed folder.
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

void PlaylistOutlineView::selectIndex(const QModelIndex& index) {
    if (!index.isValid()) return;
    // ClearAndSelect with Rows replaces the selection and moves the current index, so
    // selectionChanged runs.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PlaylistOutlineView::selectRowOfItem(const ObjectRef& node) {
    const QModelIndex index = model_->indexOf(node);
    if (rowNumberOf(index) >= 0) selectIndex(index);
}

void PlaylistOutlineView::expandWithSubfolders(const QModelIndex& index) {
    if (!index.isValid()) return;
    expand(index);
    // Every row beneath is expanded, depth first.
    for (int row = 0; row < model_->rowCount(index); ++row) expandWithSubfolders(model_->index(row, 0, index));
}

// Saved state.

void PlaylistOutlineView::restoreLastState() {
    // Rows below an expanded folder become rows in turn, so marked folders inside marked
    // folders open too.
    for (int row = 0; row < visibleRowCount(); ++row) {
        // The loop condition reads visibleRowCount again on every pass, so it reaches rows that an
        // expand below has added.
        const QModelIndex index = visibleRow(row);
        const ObjectRef node = model_->nodeAt(index);
        if (rules::isFolder(node) && node->boolValue(recordKeys::isExpand)) expand(index);
    }
    // No row stored (a first start, preferences removed) is the same as none selected at quit.
    const int selectedRow = userDefaultsExtension_::defaultIntValue(optLastSelectedIndexKey, noRowStored);
    // A negative row leaves nothing selected; a row past the last visible one gives an invalid
    // index, which selectIndex ignores.
    if (selectedRow < 0) return;
    selectIndex(visibleRow(selectedRow));
}

void PlaylistOutlineView::storeLastState() {
    // Only visible folders are written, and only where the flag differs; folders inside a
    // collapsed folder keep their stored flag.
    for (const QModelIndex& index : visibleRows(*this)) {
        const ObjectRef node = model_->nodeAt(index);
        if (!rules::isFolder(node)) continue;
        const bool expanded = isExpanded(index);
        if (expanded != node->boolValue(recordKeys::isExpand)) node->setValue(recordKeys::isExpand, expanded);
    }
    const QModelIndexList selected = selectionModel()->selectedRows();
    // The selected row's visible position is stored: the third visible row is stored as 2.
    userDefaultsExtension_::setDefaultIntValue(selected.isEmpty() ? noRowStored : rowNumberOf(selected.front()),
                                               optLastSelectedIndexKey);
}

void PlaylistOutlineView::keepViewState() {
    // Set here and cleared in restoreViewState, so selectionChanged ignores the selection lost
    // during the reset.
    rebuilding_ = true;
    expandedNodes_.clear();
    std::vector<QModelIndex> all;
    collectAll(*model_, QModelIndex(), all);
    for (const QModelIndex& index : all)
        if (isExpanded(index)) expandedNodes_.push_back(model_->nodeAt(index));
    keptSelection_ = selectedNode();
}

void PlaylistOutlineView::restoreViewState() {
    for (const ObjectRef& node : expandedNodes_) expand(model_->indexOf(node));
    expandedNodes_.clear();
    if (keptSelection_) selectIndex(model_->indexOf(keptSelection_));
    keptSelection_.reset();
    rebuilding_ = false;
    // One call with empty ranges runs the handover for the restored selection; an unchanged node
    // matches previousUniqueId_ and is not searched again.
    selectionChanged({}, {});
}

// Selection, clicks and renaming.

void PlaylistOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // The base call comes first so the selection model's state is final before it is read.
    QTreeView::selectionChanged(selected, deselected);
    if (rebuilding_) return;
    const ObjectRef node = selectedNode();
    model_->setSelectedNode(node);
    const std::vector<ObjectRef> controllerSelection = node ? std::vector<ObjectRef>{node} : std::vector<ObjectRef>{};
    // The controller is set only on a real change, and only then is click to rename disarmed: the
    // press that selects a row cannot also start renaming it.
    if (outlets_.playlistTreeController->selectedObjects() != controllerSelection) {
        outlets_.playlistTreeController->setSelectedObjects(controllerSelection);
        enableClickToRenameAfterDelay();
    }
    // Keeps the selected row in sight.
    if (node) scrollTo(model_->indexOf(node));
    showSelectedNode();
    setControlButton();
    emit selectedNodeChanged();
}

// The click's row was handed over when the press selected it.
void PlaylistOutlineView::clickItem(const QModelIndex& index) {
    // Clicked arrives on release, after the press's selection change has disarmed renaming; only a
    // click on a row already selected, once armed, starts the delayed rename, leaving room for a
    // double click.
    if (canRename_ && index.isValid()) startTimerWithTimeInterval(renameDelayMs, &PlaylistOutlineView::renameByTimer);
}

void PlaylistOutlineView::doubleClickItem() {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    // A double click toggles a folder, then disarms renaming, which also drops the rename timer
    // the first click started.
    if (rules::isFolder(model_->nodeAt(selected.front()))) setExpanded(selected.front(), !isExpanded(selected.front()));
    enableClickToRenameAfterDelay();
}

void PlaylistOutlineView::enableClickToRenameAfterDelay() {
    canRename_ = false;
    startTimerWithTimeInterval(renameArmDelayMs, &PlaylistOutlineView::enableClickToRenameByTimer);
}

void PlaylistOutlineView::startTimerWithTimeInterval(int milliseconds, void (PlaylistOutlineView::*action)()) {
    // One timer at a time: starting a new one drops the pending one.
    stopTimer();
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    connect(timer_.get(), &QTimer::timeout, this, [this, action] { (this->*action)(); });
    timer_->start(milliseconds);
}

void PlaylistOutlineView::stopTimer() {
    if (!timer_) return;
    timer_->stop();
    // The timer may be the one whose timeout is being handled.
    timer_.release()->deleteLater();
}

void PlaylistOutlineView::enableClickToRenameByTimer() { canRename_ = true; }

void PlaylistOutlineView::renameByTimer() {
    // canRename_ is checked again at the timeout, and nothing is edited without a selected node.
    if (canRename_ && selectedNode()) editSelectedRow();
}

void PlaylistOutlineView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTreeView::closeEditor(editor, hint);
    // Focus returns to the tree after editing so the keys reach it again.
    setFocus();
}

void PlaylistOutlineView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // A click that focuses the view from elsewhere must not start a rename.
    enableClickToRenameAfterDelay();
}

void PlaylistOutlineView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    setControlButton();
}

// A split view collapses a pane by moving it out of sight, keeping its size: the buttons follow
// the moves and resizes of the panes around the view too, once they are over.
bool PlaylistOutlineView::eventFilter(QObject* watched, QEvent* event) {
    // Queued so the buttons are checked after the pane's move or resize is complete; the view's
    // own resizes go through resizeEvent.
    if (watched != this && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(this, [this] { setControlButton(); }, Qt::QueuedConnection);
    return QTreeView::eventFilter(watched, event);
}

// The window's first showing is the end of its set-up: the buttons follow what is shown.
void PlaylistOutlineView::showEvent(QShowEvent* event) {
    QTreeView::showEvent(event);
    setControlButton();
}

// Keys and the secondary click.

void PlaylistOutlineView::keyPressEvent(QKeyEvent* event) {
    if (!isDisplay()) {
        // While not shown, keys are left to the parent widgets.
        event->ignore();
        return;
    }
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
        QTreeView::keyPressEvent(event);
        return;
    }
    // Up and Down move over the visible rows. With nothing selected, Up takes the last row and
    // Down the first; at either end, e.g. Up on row 0 gives -1, nothing changes.
    const int rows = visibleRowCount();
    const QModelIndexList selected = selectionModel()->selectedRows();
    const int current = selected.isEmpty() ? -1 : rowNumberOf(selected.front());
    int next = -1;
    if (event->key() == Qt::Key_Up) next = current < 0 ? rows - 1 : current - 1;
    else next = current < 0 ? 0 : current + 1;
    if (next >= 0 && next < rows) selectIndex(visibleRow(next));
    event->accept();
}

void PlaylistOutlineView::mousePressEvent(QMouseEvent* event) {
    // The right button skips the base handling: secondaryClick makes the selection itself.
    if (event->button() == Qt::RightButton) {
        secondaryClick(event->position().toPoint());
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void PlaylistOutlineView::secondaryClick(const QPoint& point) {
    const QModelIndex index = indexAt(point);
    // A click on empty space shows no menu.
    if (!index.isValid()) return;
    selectIndex(index);
    if (!selectedNode()) return;
    if (outlets_.cmPlaylist) outlets_.cmPlaylist->popup(viewport()->mapToGlobal(point));
}

// Drags.

QMimeData* PlaylistOutlineView::writeItems(const ObjectRef& node) {
    // The dragged node, its parent and the selected node are kept so the drop can move the node
    // and select that row again.
    dragOutItem_ = node;
    dragOutParentItem_ = rules::parentOf(node);
    dragOutSelectedItem_ = selectedNode();
    dragOutSelected_ = dragOutSelectedItem_ != nullptr;
    nodeDragRunning_ = true;
    // The caller hands this to QDrag, which owns it.
    auto* data = new QMimeData;
    data->setData(playlistPboardType, QByteArray());
    return data;
}

void PlaylistOutlineView::dragEnded() {
    nodeDragRunning_ = false;
    dragOutItem_.reset();
    dragOutParentItem_.reset();
    dragOutSelectedItem_.reset();
    dragOutSelected_ = false;
}

void PlaylistOutlineView::startDrag(Qt::DropActions) {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const ObjectRef node = model_->nodeAt(selected.front());
    auto* drag = new QDrag(this);
    drag->setMimeData(writeItems(node));
    drag->setPixmap(playlistIcon_::playlistIcon(rules::isFolder(node) ? playlistIcon_::iconFolder : playlistIcon_::iconPlaylist)
                        .pixmap(24, 24));
    // exec returns once the drag is over, so a drop onto this view runs before dragEnded clears
    // the drag state.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dragEnded();
}

// Only a drag that this view started and that still runs moves a node: the type carries no
// data, and a stale node (deleted, or from a drag long over) must never move.
bool PlaylistOutlineView::isOwnNodeDrag(const QMimeData* data, const QObject* source) const {
    return data && data->hasFormat(playlistPboardType) && source == this && nodeDragRunning_ && dragOutItem_ &&
           !dragOutItem_->isDeleted();
}

Qt::DropAction PlaylistOutlineView::validateDrop(const QMimeData* data, Qt::DropActions offered, const QObject* source,
                                                 const ObjectRef& target, int position) const {
    // Own node drags may only move, where rules::canMoveNode allows; library records and file
    // names take copy, else link.
    if (!data) return Qt::IgnoreAction;
    if (data->hasFormat(playlistPboardType)) {
        if (!isOwnNodeDrag(data, source)) return Qt::IgnoreAction;
        return rules::canMoveNode(dragOutItem_, target, position) ? Qt::MoveAction : Qt::IgnoreAction;
    }
    if (!data->hasFormat(filelistPasteboard::filelistPboardType) && !data->hasFormat(filelistPasteboard::fileNamesType))
        return Qt::IgnoreAction;
    if (!rules::canDropItems(target, position)) return Qt::IgnoreAction;
    // Library items are offered as links only; copy is taken where it is offered.
    if (offered.testFlag(Qt::CopyAction)) return Qt::CopyAction;
    if (offered.testFlag(Qt::LinkAction)) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

// The payload is comma-separated URIs: "a, b," gives "a" and "b" after trimming; only records of
// the filelist entity are kept.
std::vector<PlaylistOutlineView::ObjectRef> PlaylistOutlineView::droppedRecords(const QMimeData* data) const {
    std::vector<ObjectRef> records;
    const auto* context = outlets_.tbArrayController->getManagedObjectContext(recordKeys::filelist);
    if (!context) return records;
    const QString text = QString::fromUtf8(data->data(filelistPasteboard::filelistPboardType));
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const ObjectRef record = context->objectForUri(part.trimmed());
        if (record && record->entityName() == QString(recordKeys::filelist)) records.push_back(record);
    }
    return records;
}

bool PlaylistOutlineView::acceptDrop(const QMimeData* data, const QObject* source, const ObjectRef& target, int position) {
    // Checked again with every action offered, since the drop's own actions are not passed in.
    if (validateDrop(data, Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, source, target, position) == Qt::IgnoreAction)
        return false;
    if (data->hasFormat(playlistPboardType)) {
        const ObjectRef node = dragOutItem_;
        // sameParent is read before addItemToParent changes the node's parent.
        const bool onTarget = position == rules::dropOnTarget;
        const bool sameParent = rules::parentOf(node) == target;
        // Dropped on a folder, the node goes last in it; between rows it is renumbered into the
        // place at position.
        addItemToParent(target, node, onTarget);
        if (!onTarget) rules::renumberAfterMove(node, sameParent, position, getObjectFromPlaylist(target));
        outlets_.appDelegate->managedObjectContext()->processPendingChanges();
        // Expanded so the moved node stays visible.
        if (onTarget) expand(model_->indexOf(target));
        // The row selected when the drag began is selected again after the change.
        if (dragOutSelected_) selectRowOfItem(dragOutSelectedItem_);
        return true;
    }
    if (data->hasFormat(filelistPasteboard::filelistPboardType)) {
        const std::vector<ObjectRef> records = droppedRecords(data);
        if (records.empty()) return false;
        // Library records are related to the target, not moved or copied.
        outlets_.fileItemManager->addRelationToPlaylist(target, records);
        return true;
    }
    const QStringList paths = filelistPasteboard::droppedFilePaths(data);
    if (paths.isEmpty()) return false;
    // After the drag has ended: the import may ask questions.
    QTimer::singleShot(importDelayMs, this, [this, target, paths] { importItemWithParams(target, paths); });
    return true;
}

void PlaylistOutlineView::importItemWithParams(const ObjectRef& target, const QStringList& paths) {
    // The target may have been deleted during the delay.
    if (target->isDeleted()) return;
    const bool imported =
        outlets_.fileItemManager->importItemWithFilePaths(paths, target, FileItemManager::targetDroppedOnPlaylist);
    // Searched again only when the target is the node shown, so the main view lists the new items.
    if (imported && target->stringValue(recordKeys::uniqueId) == previousUniqueId_) searchItemWithItem(target);
}

// A row splits into three zones: its top margin drops before it, its bottom margin after it, the
// middle onto it. The margin is the height divided by 5.5, rounded, clamped to 2..12: a 22 pixel
// row gives 4, an 80 pixel row 12.
PlaylistOutlineView::DropTarget PlaylistOutlineView::dropTargetAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        // Empty space below the rows: the end of the top level.
        const int rows = model_->rowCount();
        const QModelIndex last = visibleRow(visibleRowCount() - 1);
        const int y = last.isValid() ? visualRect(last).bottom() + 1 : 0;
        // A zero-height rectangle marks a line; paintEvent draws it as one.
        return {nullptr, rows, QRect(0, y, viewport()->width(), 0), false};
    }
    const QRect rect = visualRect(index);
    const int margin = std::clamp(qRound(rect.height() / 5.5), 2, 12);
    const ObjectRef parentNode = model_->nodeAt(index.parent());
    // The line starts at the row's left edge, following its indentation.
    const QRect line(rect.left(), 0, viewport()->width() - rect.left(), 0);
    if (point.y() - rect.top() < margin) return {parentNode, index.row(), line.translated(0, rect.top()), false};
    if (rect.bottom() - point.y() < margin) return {parentNode, index.row() + 1, line.translated(0, rect.bottom() + 1), false};
    return {model_->nodeAt(index), rules::dropOnTarget, rect, true};
}

void PlaylistOutlineView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Entering accepts on the format alone; the place is checked in dragMoveEvent.
    if (data && (data->hasFormat(playlistPboardType) || data->hasFormat(filelistPasteboard::filelistPboardType) ||
                 data->hasFormat(filelistPasteboard::fileNamesType)))
        event->accept();
    else event->ignore();
}

void PlaylistOutlineView::dragMoveEvent(QDragMoveEvent* event) {
    const DropTarget target = dropTargetAt(event->position().toPoint());
    const Qt::DropAction action =
        validateDrop(event->mimeData(), event->possibleActions(), event->source(), target.node, target.position);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        // An empty rectangle hides the indicator.
        dropIndicator_ = QRect();
    } else {
        event->setDropAction(action);
        event->accept();
        dropIndicator_ = target.indicator;
    }
    viewport()->update();
}

void PlaylistOutlineView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeView::dragLeaveEvent(event);
    dropIndicator_ = QRect();
    viewport()->update();
}

void PlaylistOutlineView::dropEvent(QDropEvent* event) {
    // The indicator is cleared before the drop is validated again at its own point.
    dropIndicator_ = QRect();
    viewport()->update();
    const DropTarget target = dropTargetAt(event->position().toPoint());
    const Qt::DropAction action =
        validateDrop(event->mimeData(), event->possibleActions(), event->source(), target.node, target.position);
    if (action != Qt::IgnoreAction && acceptDrop(event->mimeData(), event->source(), target.node, target.position)) {
        // The action tells the drag's source what was done.
        event->setDropAction(action);
        event->accept();
    } else {
        event->ignore();
    }
}

void PlaylistOutlineView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (dropIndicator_.isNull()) return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // A line for a drop between rows, a rectangle inset by one pixel for a drop onto a row.
    if (dropIndicator_.height() <= 0) painter.drawLine(dropIndicator_.topLeft(), dropIndicator_.topRight());
    else painter.drawRect(dropIndicator_.adjusted(1, 1, -1, -1));
}

}  // namespace cinebrook
