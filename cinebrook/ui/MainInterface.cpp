#include "MainInterface.h"

#include "ChapterExtension.h"
#include "ItemSearchField.h"
#include "ThumbsExtension.h"

#include <QAction>
#include <QLayout>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>

namespace cinebrook {

MainInterface::MainInterface(AlertPresenter& alerts)
    : appDelegate_(alerts), fileItemManager_(tbArrayController_, appDelegate_, viewLog_, viewProcStatus_, alerts) {
    thumbsExtension_::removeUnfinishedThumbnails();
    chapterExtension_::removeUnfinishedChapterImages();
    bindControllers();
    mainWindow_ = std::make_unique<MainWindow>();
    appDelegate_.setMainWindow(mainWindow_.get());
    viewMain_ = std::make_unique<ViewMain>(*mainWindow_, filelistArrayController_, tbArrayController_, fileItemManager_, alerts);
    connectCommands();
    buildItemMenus();
    buildItemTable();
    connectViewMain();
    viewMain_->awakeFromNib();
}

// The controller goes before the window and the menus it acts on.
MainInterface::~MainInterface() { viewMain_.reset(); }

void MainInterface::bindControllers() {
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
    QObject::connect(window.saveAction(), &QAction::triggered, &window, [this] { appDelegate_.saveAction(); });
    QObject::connect(window.quitAction(), &QAction::triggered, &window, [this] { terminate(); });
    QObject::connect(window.undoAction(), &QAction::triggered, &window, [this] { appDelegate_.windowWillReturnUndoManager()->undo(); });
    QObject::connect(window.redoAction(), &QAction::triggered, &window, [this] { appDelegate_.windowWillReturnUndoManager()->redo(); });
    lastWindowCloseWatcher_ = std::make_unique<LastWindowCloseWatcher>([this] { return terminate(); });
}

void MainInterface::connectViewMain() {
    MainWindow& window = *mainWindow_;
    ViewMain* viewMain = viewMain_.get();
    window.searchField()->setSearchHandler(
        [viewMain](const QString& text, const ViewMain::OptionalPredicate& predicate) { viewMain->searchWithString(text, predicate); });
    QObject::connect(window.btnPlay(), &QPushButton::clicked, viewMain, [viewMain] { viewMain->playItem(); });
    for (QToolButton* button : {window.btnTabViewMainTable(), window.btnTabViewMainGrid()}) {
        const int tag = button->property("tag").toInt();
        QObject::connect(button, &QToolButton::clicked, viewMain, [viewMain, tag] { viewMain->changeTabViewMainIndex(tag); });
    }
}

void MainInterface::buildItemMenus() {
    ViewMain* viewMain = viewMain_.get();
    itemMenu_ = mainWindow_->menuBar()->addMenu(QObject::tr("&Item"));
    itemMenu_->setObjectName(QStringLiteral("itemMenu"));
    const auto add = [this](const QString& title, std::function<void()> command) {
        QAction* action = itemMenu_->addAction(title);
        QObject::connect(action, &QAction::triggered, viewMain_.get(), std::move(command));
        return action;
    };
    itemCommands_.play = add(QObject::tr("Play"), [viewMain] { viewMain->playItem(); });
    itemCommands_.importFiles = add(QObject::tr("Import…"), [viewMain] { viewMain->importItemWithSelect(); });
    itemCommands_.showInFileManager = add(QObject::tr("Show in File Manager"), [viewMain] { viewMain->showItemInFinder(); });
    itemCommands_.newThumbnails = add(QObject::tr("New Thumbnails"), [viewMain] { viewMain->createItemThumbsImage(); });
    itemCommands_.remove = add(QObject::tr("Remove"), [viewMain] { viewMain->removeItem(); });

    cmFilelist_ = std::make_unique<QMenu>();
    cmFilelist_->setObjectName(QStringLiteral("cmFilelist"));
    cmFilelist_->addActions(itemMenu_->actions());

    for (QMenu* menu : {itemMenu_, cmFilelist_.get()})
        QObject::connect(menu, &QMenu::aboutToShow, viewMain, [this] { updateItemCommands(); });
    QObject::connect(&filelistArrayController_, &ArrayController::selectionChanged, viewMain, [this] { updateItemCommands(); });
    updateItemCommands();
}

void MainInterface::buildItemTable() {
    MainWindow& window = *mainWindow_;
    filelistTableView_ = new FilelistTableView(filelistArrayController_, window.rowHeightSlider(), window.tablePage());
    filelistTableView_->setObjectName(QStringLiteral("filelistTableView"));
    window.tablePage()->layout()->addWidget(filelistTableView_);
    filelistTableView_->setItemContextMenu(cmFilelist_.get());

    ViewMain* viewMain = viewMain_.get();
    QObject::connect(filelistTableView_, &FilelistTableView::playItemRequested, viewMain, [viewMain] { viewMain->playItem(); });
    QObject::connect(filelistTableView_, &FilelistTableView::filesDropped, viewMain,
                     [viewMain](const QStringList& paths) { viewMain->importItemWithFilePaths(paths); });
    QObject::connect(filelistTableView_, &FilelistTableView::itemsReloaded, viewMain, [viewMain] { viewMain->changePreviewImage(); });
}

void MainInterface::updateItemCommands() {
    const bool hasSelection = !filelistArrayController_.selectedObjects().empty();
    const ViewMain& viewMain = *viewMain_;
    const bool canRemove =
        viewMain.isSearchWithPlaylist() ? viewMain.canRemoveItemFromPlaylist() : viewMain.canRemoveItemFromApp();
    itemCommands_.play->setEnabled(hasSelection);
    itemCommands_.showInFileManager->setEnabled(hasSelection);
    itemCommands_.newThumbnails->setEnabled(hasSelection);
    itemCommands_.remove->setEnabled(hasSelection && canRemove);
}

bool MainInterface::terminate() {
    if (quitting_) return true;
    if (quitSequenceRunning_) return false;
    quitSequenceRunning_ = true;
    const bool terminateNow =
        appDelegate_.applicationShouldTerminate() == Cinebrook_AppDelegate::TerminateReply::TerminateNow;
    quitSequenceRunning_ = false;
    if (!terminateNow) return false;
    // Quitting closes every window, each of which would otherwise ask again.
    quitting_ = true;
    QCoreApplication::quit();
    return true;
}

}  // namespace cinebrook
