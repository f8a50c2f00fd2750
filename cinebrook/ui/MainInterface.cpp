/*
 * Builds and wires Cinebrook's object graph in one fixed order from the constructor. Controllers
 * are bound to the delegate's context, then the main window and its controller ViewMain are made,
 * then preferences, commands, item info, menus, table, grid, preview, playlist tree and icons.
 * Widgets parented to windows are kept as raw pointers, while parentless menus and controllers sit
 * in unique_ptr members. Commands reach ViewMain, ViewItemInfo, ViewPrefs and the tree through
 * lambdas connected with a context object, so each connection ends when that object is destroyed.
 * updateItemCommands alone sets the enabled state of the shared item commands, and terminate
 * guards the quit sequence against being asked twice.
 */
#include "MainInterface.h"

#include "ChapterExtension.h"
#include "BoxSelectArraylist.h"
#include "BoxSelectMatrixItem.h"
#include "ApplistTableView.h"
#include "ButtonForContextMenu.h"
#include "ButtonForMenu.h"
#include "ImageBindController.h"
#include "MenuItemApplist.h"
#include "PolishedWindow.h"
#include "ItemSearchField.h"
#include "MainThread.h"
#include "ThumbsExtension.h"
#include "ThumbsScrollView.h"
#include "UserDefaultsExtension.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLayout>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <cmath>

namespace cinebrook {

// Changes that the preferences watcher reports are passed to platform::runOnMain, so their
// handlers run on the main thread with the widgets.
MainInterface::MainInterface(AlertPresenter& alerts)
    : alerts_(alerts),
      appDelegate_(alerts),
      fileItemManager_(tbArrayController_, appDelegate_, viewLog_, viewProcStatus_, alerts),
      preferencesWatcher_(userDefaultsExtension_::preferences(),
                          [](std::function<void()> takeIn) { platform::runOnMain(std::move(takeIn), false); }) {
    // Runs before any controller, window or view exists, so nothing can show or hold these files
    // while they are removed.
    thumbsExtension_::removeUnfinishedThumbnails();
    chapterExtension_::removeUnfinishedChapterImages();
    // Controllers get their context before the window is made, so ViewMain and the views below
    // receive them already bound.
    bindControllers();
    mainWindow_ = std::make_unique<MainWindow>();
    appDelegate_.setMainWindow(mainWindow_.get());
    viewMain_ = std::make_unique<ViewMain>(*mainWindow_, filelistArrayController_, tbArrayController_, fileItemManager_, alerts);
    // Must come before buildItemMenus: the open-with submenu captures viewPrefs_.get() and would
    // capture null if built earlier.
    buildPrefsAndHelp();
    connectCommands();
    // Must come before buildItemMenus, whose addItemInfoCommands connects to viewItemInfo_.
    buildItemInfo();
    buildItemMenus();
    // The table and the grid both take cmFilelist_, which buildItemMenus makes, so they follow it.
    buildItemTable();
    buildThumbsMatrix();
    connectViewMain();
    // The preview sink calls updateItemCommands, so every item command must already exist.
    buildPreview();
    viewMain_->awakeFromNib();
    // After the main window's set-up, which starts from the whole library: the tree restores
    // its selected node and hands it over.
    buildPlaylistTree();
    // After the playlist tree, because the icons are matched to the playlist menu's actions, which
    // buildPlaylistContextMenu adds.
    bindMenuIcons();
    buildHelpMenu();
}

// The controller goes before the window and the menus it acts on.
MainInterface::~MainInterface() {
    // appDelegate_ is destroyed after mainWindow_, since members go in reverse order of
    // declaration, so here it first lets go of the tree that the window owns.
    appDelegate_.setOlvPlaylist(nullptr);
    // Reset in the body, ViewMain goes before every member; left to declaration order it would
    // outlive the windows, menus and item controllers declared after it.
    viewMain_.reset();
    pageMenu_.reset();
    // pageMenu_ goes before viewPrefs_ here, the reverse of what declaration order would give.
    viewPrefs_.reset();
}

void MainInterface::bindControllers() {
    // Each controller takes the same context pointer; TBArrayController is then given all three
    // controllers and the delegate.
    platform::objectstore::ObjectContext* context = appDelegate_.managedObjectContext();
    filelistArrayController_.setContext(context);
    applistArrayController_.setContext(context);
    playlistTreeController_.setContext(context);
    tbArrayController_.setFilelistArrayController(&filelistArrayController_);
    tbArrayController_.setApplistArrayController(&applistArrayController_);
    tbArrayController_.setPlaylistTreeController(&playlistTreeController_);
    tbArrayController_.setAppDelegate(&appDelegate_);
}

void MainInterface::connectCommands() {
    MainWindow& window = *mainWindow_;
    // Each command uses the window as its context object, so the connection ends when the window
    // is destroyed.
    QObject::connect(window.saveAction(), &QAction::triggered, &window, [this] { appDelegate_.saveAction(); });
    // The Quit command ignores terminate's result; the watcher made below uses it to decide
    // whether the last window may close.
    QObject::connect(window.quitAction(), &QAction::triggered, &window, [this] { terminate(); });
    // The undo manager is fetched from the delegate on each trigger rather than kept.
    QObject::connect(window.undoAction(), &QAction::triggered, &window, [this] { appDelegate_.windowWillReturnUndoManager()->undo(); });
    QObject::connect(window.redoAction(), &QAction::triggered, &window, [this] { appDelegate_.windowWillReturnUndoManager()->redo(); });
    QObject::connect(window.selectAllAction(), &QAction::triggered, &window, [this] { selectAll(); });
    // The callback returns terminate's result, so a cancelled quit leaves the last window open.
    lastWindowCloseWatcher_ = std::make_unique<LastWindowCloseWatcher>([this] { return terminate(); });
}

void MainInterface::connectViewMain() {
    MainWindow& window = *mainWindow_;
    ViewMain* viewMain = viewMain_.get();
    window.searchField()->setSearchHandler(
        [viewMain](const QString& text, const ViewMain::OptionalPredicate& predicate) { viewMain->searchWithString(text, predicate); });
    QObject::connect(window.btnPlay(), &QPushButton::clicked, viewMain, [viewMain] { viewMain->playItem(); });
    // Each tab button carries an integer "tag" property that picks the page; a button without one
    // gives 0 through toInt.
    for (QToolButton* button : {window.btnTabViewMainTable(), window.btnTabViewMainGrid()}) {
        const int tag = button->property("tag").toInt();
        QObject::connect(button, &QToolButton::clicked, viewMain, [viewMain, tag] { viewMain->changeTabViewMainIndex(tag); });
    }
}

void MainInterface::buildItemMenus() {
    ViewMain* viewMain = viewMain_.get();
    // Added to the bar before buildHelpMenu adds Help, so Item comes first.
    itemMenu_ = mainWindow_->menuBar()->addMenu(QObject::tr("&Item"));
    itemMenu_->setObjectName(QStringLiteral("itemMenu"));
    // The add helper connects each command with viewMain_ as context, so every command stops
    // working once ViewMain is reset in the destructor.
    const auto add = [this](const QString& title, std::function<void()> command) {
        QAction* action = itemMenu_->addAction(title);
        QObject::connect(action, &QAction::triggered, viewMain_.get(), std::move(command));
        return action;
    };
    itemCommands_.play = add(QObject::tr("Play"), [viewMain] { viewMain->playItem(); });
    itemCommands_.importFiles = add(QObject::tr("Import…"), [viewMain] { viewMain->importItemWithSelect(); });
    itemCommands_.showInFileManager = add(QObject::tr("Show in File Manager"), [viewMain] { viewMain->showItemInFinder(); });
    itemCommands_.showThumbnail =
        add(QObject::tr("Show Thumbnail in File Manager"), [viewMain] { viewMain->showImageInFinder(); });
    ViewPrefs* viewPrefs = viewPrefs_.get();
    // The open-with submenu sends a chosen application to ViewMain, and its preferences entry
    // hands a page value to the preferences window.
    menuApplist_ = new MenuItemApplist(
        applistArrayController_,
        {[viewMain](const platform::objectstore::ObjectRef& application) { viewMain->openItemWithApp(application); },
         [viewPrefs](const QVariant& page) { viewPrefs->openPrefsWindowWithSender(page); }},
        mainWindow_.get());
    itemCommands_.openWith = itemMenu_->addMenu(menuApplist_);
    // The same submenu object also drops down from the Play button, so both show one list.
    mainWindow_->btnPlay()->setButtonMenu(menuApplist_);
    itemCommands_.newThumbnails = add(QObject::tr("New Thumbnails"), [viewMain] { viewMain->createItemThumbsImage(); });
    itemCommands_.remove = add(QObject::tr("Remove"), [viewMain] { viewMain->removeItem(); });
    itemMenu_->addSeparator();
    menuAddToPlaylist_ = new MenuItemAddToPlaylist(*viewMain, tbArrayController_, mainWindow_.get());
    itemCommands_.addToPlaylist = itemMenu_->addMenu(menuAddToPlaylist_);
    menuShowPlaylist_ = new MenuItemShowInPlaylist(tbArrayController_, mainWindow_.get());
    itemCommands_.showInPlaylist = itemMenu_->addMenu(menuShowPlaylist_);
    // Information and label color go after a separator at the end of the menu.
    addItemInfoCommands();

    cmFilelist_ = std::make_unique<QMenu>();
    cmFilelist_->setObjectName(QStringLiteral("cmFilelist"));
    // The context menu takes the Item menu's own QAction objects, not copies, so enabling one
    // enables both. It must therefore be built after every command has been added.
    cmFilelist_->addActions(itemMenu_->actions());

    mainWindow_->btnItemAction()->setButtonMenu(cmFilelist_.get());

    // Enabled states are refreshed each time either menu opens and whenever the list's selection
    // changes.
    for (QMenu* menu : {itemMenu_, cmFilelist_.get()})
        QObject::connect(menu, &QMenu::aboutToShow, viewMain, [this] { updateItemCommands(); });
    QObject::connect(&filelistArrayController_, &ArrayController::selectionChanged, viewMain, [this] { updateItemCommands(); });
    // Run once now so the commands start in the right state before any selection.
    updateItemCommands();
}

void MainInterface::buildItemTable() {
    MainWindow& window = *mainWindow_;
    // The table is parented to the table page and takes the window's row-height slider.
    filelistTableView_ = new FilelistTableView(filelistArrayController_, window.rowHeightSlider(), window.tablePage());
    filelistTableView_->setObjectName(QStringLiteral("filelistTableView"));
    window.tablePage()->layout()->addWidget(filelistTableView_);
    filelistTableView_->setItemContextMenu(cmFilelist_.get());

    ViewMain* viewMain = viewMain_.get();
    QObject::connect(filelistTableView_, &FilelistTableView::playItemRequested, viewMain, [viewMain] { viewMain->playItem(); });
    QObject::connect(filelistTableView_, &FilelistTableView::filesDropped, viewMain,
                     [viewMain](const QStringList& paths) { viewMain->importItemWithFilePaths(paths); });
    // After the table reloads its items, ViewMain refreshes the preview.
    QObject::connect(filelistTableView_, &FilelistTableView::itemsReloaded, viewMain, [viewMain] { viewMain->changePreviewImage(); });
}

// The grid of the library's items: a page of the shared controller, its page buttons, range
// and page menu in the grid's status page, its cell size on the grid's slider.
void MainInterface::buildThumbsMatrix() {
    MainWindow& window = *mainWindow_;
    auto* scrollView = new ThumbsScrollView(window.gridPage());
    scrollView->setObjectName(QStringLiteral("thumbsScrollView"));
    window.gridPage()->layout()->addWidget(scrollView);
    thumbsMatrix_ = new ThumbsMatrix(filelistArrayController_);
    thumbsMatrix_->setObjectName(QStringLiteral("thumbsMatrix"));
    scrollView->setMatrix(thumbsMatrix_);
    // Focus given to the grid page passes to the matrix, which selectAll then recognises by
    // pointer.
    window.gridPage()->setFocusProxy(thumbsMatrix_);

    ViewMain* viewMain = viewMain_.get();
    // The grid plays and imports through the same ViewMain calls as the table.
    thumbsMatrix_->setCallbacks({[viewMain] { viewMain->playItem(); },
                                 [viewMain](const QStringList& paths) { viewMain->importItemWithFilePaths(paths); }});
    thumbsMatrix_->setItemContextMenu(cmFilelist_.get());
    thumbsMatrix_->setPageControls(window.txtPageResult(), window.btnPagePrev(), window.btnPageNext());
    // As with the tab buttons, each page button's "tag" property is handed to changeMatrixPage.
    for (QPushButton* button : {window.btnPagePrev(), window.btnPageNext()}) {
        const int tag = button->property("tag").toInt();
        QObject::connect(button, &QPushButton::clicked, thumbsMatrix_, [this, tag] { thumbsMatrix_->changeMatrixPage(tag); });
    }
    // pageMenu_ is given the matrix and opens from the page result control.
    pageMenu_ = std::make_unique<MenuSelectPageIndex>(thumbsMatrix_);
    pageMenu_->setObjectName(QStringLiteral("pageMenu"));
    window.txtPageResult()->setMenu(pageMenu_.get());
    // The selection boxes act on the shared list controller and on the grid.
    window.boxSelectArraylist()->setTargetArrayController(&filelistArrayController_);
    window.boxSelectMatrixItem()->setTargetMatrix(thumbsMatrix_);
    connectCellScaleSlider();
}

// The preference is stored first: the grid reads its cell size from it.
void MainInterface::connectCellScaleSlider() {
    QSlider* slider = mainWindow_->matrixCellScaleSlider();
    // The slider holds tenths of the stored float: 1.5 becomes 15, 1.25 rounds to 13, and a move
    // to 12 stores 1.2f before the grid resizes.
    slider->setValue(static_cast<int>(std::lround(userDefaultsExtension_::defaultFloatValue(ThumbsMatrix::cellScaleKey) * 10)));
    QObject::connect(slider, &QSlider::valueChanged, thumbsMatrix_, [this](int tenths) {
        userDefaultsExtension_::setDefaultFloatValue(static_cast<float>(tenths) / 10.0f, ThumbsMatrix::cellScaleKey);
        thumbsMatrix_->changeCellSize();
    });
}

// Select All acts on the view with the keyboard focus; the grid selects its shown page.
void MainInterface::selectAll() {
    // With the focus on anything else, such as a button, nothing is selected.
    QWidget* focus = QApplication::focusWidget();
    if (focus == thumbsMatrix_) thumbsMatrix_->selectAll();
    else if (auto* list = qobject_cast<QAbstractItemView*>(focus)) list->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(focus)) line->selectAll();
}

void MainInterface::updateItemCommands() {
    // Commands that act on items are enabled only when the list has a selected object.
    const bool hasSelection = !filelistArrayController_.selectedObjects().empty();
    const ViewMain& viewMain = *viewMain_;
    // Uses canRemoveItemFromPlaylist while ViewMain searches within a playlist, and
    // canRemoveItemFromApp otherwise.
    const bool canRemove =
        viewMain.isSearchWithPlaylist() ? viewMain.canRemoveItemFromPlaylist() : viewMain.canRemoveItemFromApp();
    itemCommands_.play->setEnabled(hasSelection);
    itemCommands_.showInFileManager->setEnabled(hasSelection);
    itemCommands_.newThumbnails->setEnabled(hasSelection);
    itemCommands_.remove->setEnabled(hasSelection && canRemove);
    itemCommands_.addToPlaylist->setEnabled(hasSelection && viewMain.canAddPlaylist());
    itemCommands_.showInPlaylist->setEnabled(hasSelection);
    // Show Thumbnail depends only on whether a preview image exists, not on the selection.
    itemCommands_.showThumbnail->setEnabled(viewMain.hasImagePreview());
    itemCommands_.information->setEnabled(hasSelection);
    itemCommands_.labelColor->setEnabled(hasSelection);
    itemCommands_.openWith->setEnabled(hasSelection);
}

// The left pane: the tree above a row of buttons that add and remove nodes.
void MainInterface::buildPlaylistTree() {
    QWidget* region = mainWindow_->playlistRegion();
    // The region comes with an empty column layout.
    auto* layout = qobject_cast<QVBoxLayout*>(region->layout());
    layout->setSpacing(2);
    auto* addButton = new QToolButton(region);
    addButton->setObjectName(QStringLiteral("btnAdd"));
    addButton->setText(QStringLiteral("+"));
    addButton->setToolTip(QObject::tr("New Playlist"));
    auto* removeButton = new QToolButton(region);
    removeButton->setObjectName(QStringLiteral("btnRemove"));
    // The minus sign, which is wider than a hyphen, matches the plus button.
    removeButton->setText(QStringLiteral("\u2212"));
    removeButton->setToolTip(QObject::tr("Delete"));
    btnAddPlaylist_ = addButton;
    btnRemovePlaylist_ = removeButton;
    // Made before the tree, which receives the menu through its outlets.
    cmPlaylist_ = std::make_unique<QMenu>();
    cmPlaylist_->setObjectName(QStringLiteral("cmPlaylist"));

    // The tree gets every collaborator through one Outlets struct: raw pointers to members of this
    // object and to the buttons and menu just made.
    PlaylistOutlineView::Outlets outlets;
    outlets.viewMain = viewMain_.get();
    outlets.tbArrayController = &tbArrayController_;
    outlets.fileItemManager = &fileItemManager_;
    outlets.playlistTreeController = &playlistTreeController_;
    outlets.appDelegate = &appDelegate_;
    outlets.alerts = &alerts_;
    outlets.btnAdd = addButton;
    outlets.btnRemove = removeButton;
    outlets.cmPlaylist = cmPlaylist_.get();
    olvPlaylist_ = new PlaylistOutlineView(outlets, region);
    olvPlaylist_->setObjectName(QStringLiteral("olvPlaylist"));
    // The pane keeps the size the window gives it: a tree's own size hint would widen it at
    // the first start and narrow the item table below its default columns.
    olvPlaylist_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Stretch 1 lets the tree take all spare height, with the buttons below it at their natural
    // height.
    layout->addWidget(olvPlaylist_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(2, 0, 2, 2);
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    PlaylistOutlineView* tree = olvPlaylist_;
    QObject::connect(addButton, &QToolButton::clicked, tree, [tree] { tree->addPlaylist(); });
    QObject::connect(removeButton, &QToolButton::clicked, tree, [tree] { tree->removeItem(); });
    // Selecting a node changes what Remove acts on, so the item commands are refreshed.
    QObject::connect(tree, &PlaylistOutlineView::selectedNodeChanged, tree, [this] { updateItemCommands(); });
    buildPlaylistContextMenu();
    // ViewMain asks the tree whether it is shown through this query, without holding the tree
    // itself.
    viewMain_->setPlaylistDisplayQuery([tree] { return tree->isDisplay(); });
    appDelegate_.setOlvPlaylist(tree);
    menuShowPlaylist_->setOlvPlaylist(tree);
    // Runs last, after the buttons, menu and delegate are wired.
    tree->setControlButton();
}

void MainInterface::buildPlaylistContextMenu() {
    PlaylistOutlineView* tree = olvPlaylist_;
    QMenu* menu = cmPlaylist_.get();
    QObject::connect(menu->addAction(QObject::tr("New Playlist")), &QAction::triggered, tree, [tree] { tree->addPlaylist(); });
    QObject::connect(menu->addAction(QObject::tr("New Folder")), &QAction::triggered, tree, [tree] { tree->addFolder(); });
    menu->addSeparator();
    QAction* rename = menu->addAction(QObject::tr("Rename"));
    QObject::connect(rename, &QAction::triggered, tree, [tree] { tree->editSelectedRow(); });
    QAction* remove = menu->addAction(QObject::tr("Delete…"));
    QObject::connect(remove, &QAction::triggered, tree, [tree] { tree->removeItem(); });
    menu->addSeparator();
    // The playlist label menu is parented to the playlist menu, so it is destroyed with
    // cmPlaylist_.
    playlistLabelColor_ = new MenuItemLabelColor(MenuItemLabelColor::selectedPlaylistTag, tbArrayController_, menu);
    QAction* labelColor = menu->addMenu(playlistLabelColor_);
    // Rename, Delete and the label submenu are enabled only while a node is selected, checked each
    // time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, tree, [tree, rename, remove, labelColor] {
        const bool selected = tree->selectedNode() != nullptr;
        rename->setEnabled(selected);
        remove->setEnabled(selected);
        labelColor->setEnabled(selected);
    });
}

// The information panel and the thumbnail settings window with their controller.
void MainInterface::buildItemInfo() {
    // Both windows are made before the controller, whose outlets point to them.
    infoWindow_ = std::make_unique<ItemInfoWindow>();
    thumbsSettingWindow_ = std::make_unique<ThumbsSettingWindow>();
    ViewItemInfo::Outlets outlets;
    outlets.fileItemManager = &fileItemManager_;
    outlets.tbArrayController = &tbArrayController_;
    outlets.filelistArrayController = &filelistArrayController_;
    outlets.alerts = &alerts_;
    outlets.infoWindow = infoWindow_.get();
    outlets.thumbsSettingWindow = thumbsSettingWindow_.get();
    viewItemInfo_ = std::make_unique<ViewItemInfo>(outlets);
    // Runs only after every outlet has been set.
    viewItemInfo_->awakeFromNib();
    // Quitting closes the windows after the store was saved: an edit written then would be lost,
    // and a Cancel would stop a quit already under way.
    infoWindow_->setCloseQuestion([this] { return quitting_ || viewItemInfo_->windowShouldCloseInfo(); });
}

void MainInterface::addItemInfoCommands() {
    ViewItemInfo* viewItemInfo = viewItemInfo_.get();
    itemMenu_->addSeparator();
    itemCommands_.information = itemMenu_->addAction(QObject::tr("Information…"));
    QObject::connect(itemCommands_.information, &QAction::triggered, viewItemInfo, [viewItemInfo] { viewItemInfo->openInfoWindow(); });
    // The item label menu is parented to the main window and added as the Item menu's last entry.
    menuLabelColor_ = new MenuItemLabelColor(MenuItemLabelColor::selectedItemsTag, tbArrayController_, mainWindow_.get());
    itemCommands_.labelColor = itemMenu_->addMenu(menuLabelColor_);
}

// The preview shows what the main window's controller hands it.
void MainInterface::buildPreview() {
    previewImageView_ = new PreviewImageView(mainWindow_->previewRegion());
    previewImageView_->setObjectName(QStringLiteral("previewImageView"));
    previewImageView_->setViewMain(viewMain_.get());
    previewImageView_->setFilelistArrayController(&filelistArrayController_);
    mainWindow_->previewRegion()->layout()->addWidget(previewImageView_);
    PreviewImageView* preview = previewImageView_;
    // Each preview update also refreshes the item commands, since Show Thumbnail depends on
    // hasImagePreview.
    viewMain_->setPreviewSink([this, preview](const QIcon& image, bool isExist, const QString& uniqueId) {
        preview->setImage(image);
        preview->setIsExist(isExist);
        preview->setUniqueId(uniqueId);
        updateItemCommands();
    });
}

// Page 1 of the preferences: the list above its add and remove buttons.
QWidget* MainInterface::buildApplistPage() {
    // Made before the page, because the table view takes it by reference.
    viewApplist_ = std::make_unique<ViewApplist>(tbArrayController_, applistArrayController_);
    // Created without a parent; buildPrefsAndHelp hands it to ViewPrefs.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("applistPage"));
    applistTableView_ = new ApplistTableView(*viewApplist_, applistArrayController_, page);
    applistTableView_->setObjectName(QStringLiteral("applistTableView"));
    auto* addButton = new QPushButton(QStringLiteral("+"), page);
    addButton->setObjectName(QStringLiteral("btnAddApp"));
    addButton->setToolTip(QObject::tr("Add an Application"));
    auto* removeButton = new QPushButton(QStringLiteral("\u2212"), page);
    removeButton->setObjectName(QStringLiteral("btnRemoveApp"));
    removeButton->setToolTip(QObject::tr("Remove"));
    ViewApplist* viewApplist = viewApplist_.get();
    QObject::connect(addButton, &QPushButton::clicked, viewApplist, [viewApplist] { viewApplist->addItem(); });
    QObject::connect(removeButton, &QPushButton::clicked, viewApplist, [viewApplist] { viewApplist->removeItem(); });
    auto* column = new QVBoxLayout(page);
    column->addWidget(applistTableView_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return page;
}

void MainInterface::buildPrefsAndHelp() {
    // buildApplistPage runs as an argument, so viewApplist_ and the page exist before ViewPrefs is
    // constructed; the log window's polished window is handed over too.
    viewPrefs_ = std::make_unique<ViewPrefs>(mainWindow_->polishedWindow(), viewLog_.polishedWindow(), buildApplistPage());
    ViewPrefs* viewPrefs = viewPrefs_.get();
    prefsAction_ = mainWindow_->prefsAction();
    QObject::connect(prefsAction_, &QAction::triggered, viewPrefs, [viewPrefs] { viewPrefs->openPrefsWindow(); });
}

// The menu bar's last menu, made before the player's menus join the bar so that both windows'
// bars show it.
void MainInterface::buildHelpMenu() {
    ViewPrefs* viewPrefs = viewPrefs_.get();
    helpMenu_ = mainWindow_->menuBar()->addMenu(QObject::tr("&Help"));
    helpMenu_->setObjectName(QStringLiteral("helpMenu"));
    helpAction_ = helpMenu_->addAction(QObject::tr("Cinebrook Help"));
    // QKeySequence::HelpContents uses the platform's standard help key.
    helpAction_->setShortcut(QKeySequence::HelpContents);
    QObject::connect(helpAction_, &QAction::triggered, viewPrefs, [viewPrefs] { viewPrefs->openHelpWindow(); });
}

// Read once: a change of "optShowMenuIcon" shows at the next start.
void MainInterface::bindMenuIcons() {
    // The helper skips null actions, so a command that was never made gets no icon.
    const auto bind = [](QAction* action, const QIcon& icon) { if (action) action->setIcon(icon); };
    bind(itemCommands_.play, ImageBindController::iconVideo());
    bind(itemCommands_.importFiles, ImageBindController::iconFolder());
    bind(itemCommands_.showInFileManager, ImageBindController::iconSearch());
    bind(itemCommands_.newThumbnails, ImageBindController::iconPicture());
    bind(itemCommands_.remove, ImageBindController::iconDelete());
    bind(itemCommands_.openWith, ImageBindController::iconItemOpen());
    bind(itemCommands_.addToPlaylist, ImageBindController::iconPlaylist());
    bind(itemCommands_.showInPlaylist, ImageBindController::iconPlaylistGray());
    bind(itemCommands_.information, ImageBindController::iconItemInfo());
    bind(itemCommands_.showThumbnail, ImageBindController::iconSearch());
    bind(itemCommands_.labelColor, ImageBindController::iconLabel());
    if (playlistLabelColor_) bind(playlistLabelColor_->menuAction(), ImageBindController::iconLabel());
    // Icons go to the playlist menu's actions by position: New Playlist, New Folder, a separator
    // with an empty icon, Rename, Delete. The loop stops at the shorter list, so later actions are
    // untouched; the label submenu's icon is set just above.
    const QList<QAction*> playlistCommands = cmPlaylist_->actions();
    const QIcon playlistIcons[] = {ImageBindController::iconPlaylist(), ImageBindController::iconFolder(), QIcon(),
                                   ImageBindController::iconEdit(), ImageBindController::iconTrash()};
    for (int i = 0; i < playlistCommands.size() && i < static_cast<int>(std::size(playlistIcons)); ++i)
        bind(playlistCommands[i], playlistIcons[i]);
    bind(mainWindow_->selectAllAction(), ImageBindController::iconSelectOff());
}

bool MainInterface::terminate() {
    if (quitting_) return true;
    // Blocks a second sequence while the first is still asking; for example, a window closed
    // during a question gets false and stays open.
    if (quitSequenceRunning_) return false;
    quitSequenceRunning_ = true;
    const bool terminateNow =
        appDelegate_.applicationShouldTerminate() == Cinebrook_AppDelegate::TerminateReply::TerminateNow;
    // Cleared before the result is checked, so after a cancelled quit the sequence can be asked
    // again.
    quitSequenceRunning_ = false;
    if (!terminateNow) return false;
    // Quitting closes every window, each of which would otherwise ask again.
    quitting_ = true;
    // quit only asks the event loop to end, so this call still returns true to its caller.
    QCoreApplication::quit();
    return true;
}

}  // namespace cinebrook
