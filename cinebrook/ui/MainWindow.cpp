/*
 * Builds the library window's whole widget tree once, in the constructor. The menus come first,
 * then the regions; the fill steps then hang the search field, the head tool row, the result stack
 * and the status row into the layouts the regions already carry. Helpers in the anonymous
 * namespace give each region, splitter, stack and button its object name and shared settings. The
 * result, status and slider stacks each take their table page first and their grid page second.
 * One index, 0 or 1, therefore picks the same view mode in all three and equals the tag of the
 * matching view-mode button.
 */
#include "MainWindow.h"

#include "BoxSelectArraylist.h"
#include "BoxSelectMatrixItem.h"
#include "ButtonForContextMenu.h"
#include "ButtonForMenu.h"
#include "HeadSplitView.h"
#include "PWPolishedSlider.h"
#include "PolishedWindow.h"
#include "ItemSearchField.h"
#include "UserDefaultsExtension.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace cinebrook {

namespace {

// Each region gets a zero-margin QVBoxLayout. The fill steps add to region->layout() and
// static_cast it to QVBoxLayout, which holds only because of this. Since splitter children can't
// collapse, the minimum size is where dragging stops: the playlist pane, for example, stays at
// least 150 by 120.
QFrame* makeRegion(const QString& name, QSize minimum) {
    auto* region = new QFrame;
    region->setObjectName(name);
    region->setFrameShape(QFrame::StyledPanel);
    region->setMinimumSize(minimum);
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    return region;
}

// Because children are not collapsible, a handle stops at a pane's minimum size instead of hiding
// the pane. first lands at index 0 and second at index 1, the indices that setStretchFactor refers
// to.
QSplitter* makeSplitter(const QString& name, Qt::Orientation orientation, QWidget* first, QWidget* second) {
    auto* splitter = new QSplitter(orientation);
    splitter->setObjectName(name);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(first);
    splitter->addWidget(second);
    return splitter;
}

QStackedWidget* makeStack(const QString& name) {
    auto* stack = new QStackedWidget;
    stack->setObjectName(name);
    return stack;
}

// A page waiting for the view that a later part of the program puts in; it takes the focus
// as that view will.
QWidget* makeViewPage(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// The tag is a dynamic property: 0 for the table and 1 for the grid, the same as that view's page
// index in the result stack. NoFocus keeps a click from pulling keyboard focus off the list or
// grid.
QToolButton* makeViewModeButton(const QString& name, int tag, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setProperty("tag", tag);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QPushButton* makeButton(const QString& name, const QString& title) {
    auto* button = new QPushButton(title);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QAction* addCommand(QMenu* menu, const QString& title, const QKeySequence& shortcut) {
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    return action;
}

}  // namespace

// The menus are built before the central widget. The PolishedWindow is made last, after the whole
// widget tree, with this window as its parent.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setPlainWindowTitle(userDefaultsExtension_::defaultAppName());
    buildMenus();
    setCentralWidget(buildRegions());
    resize(960, 640);
    polishedWindow_ = new PolishedWindow(this);
}

// Qt treats a lone "[*]" in a title as the place of the modified mark and shows "[*][*]" as a
// literal "[*]". So "Clip [*] list" is set as "Clip [*][*] list" and appears as given. replace
// works in place, so it runs on a copy.
void MainWindow::setPlainWindowTitle(const QString& title) {
    QString doubled = title;
    setWindowTitle(doubled.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

// The Preferences and Quit roles let Qt move those two actions into the application menu on macOS,
// where Qt::CTRL maps to the Command key. Nothing is connected here; the actions are only exposed
// through the getters.
void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    saveAction_ = addCommand(file, tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    prefsAction_ = addCommand(file, tr("Preferences…"), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    prefsAction_->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    quitAction_ = addCommand(file, tr("&Quit Cinebrook"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitAction_->setMenuRole(QAction::QuitRole);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    undoAction_ = addCommand(edit, tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction_ = addCommand(edit, tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addSeparator();
    selectAllAction_ = addCommand(edit, tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
}

// The regions must exist before the fill steps, since each fill step adds to a region's layout. In
// the right column only the result has stretch 1, so extra height goes there while the head and
// status rows keep their size. On spvMain, stretch factor 1 on index 1 sends extra width to that
// column and leaves the navigation pane as it is.
QWidget* MainWindow::buildRegions() {
    playlistRegion_ = makeRegion(QStringLiteral("playlistRegion"), {150, 120});
    previewRegion_ = makeRegion(QStringLiteral("previewRegion"), {150, 80});
    spvNavi_ = makeSplitter(QStringLiteral("spvNavi"), Qt::Vertical, playlistRegion_, previewRegion_);

    searchRegion_ = makeRegion(QStringLiteral("searchRegion"), {150, 28});
    headToolsRegion_ = makeRegion(QStringLiteral("headToolsRegion"), {105, 28});
    spvHead_ = new HeadSplitView(searchRegion_, headToolsRegion_);
    spvHead_->setObjectName(QStringLiteral("spvHead"));
    resultRegion_ = makeRegion(QStringLiteral("resultRegion"), {200, 120});
    statusRegion_ = makeRegion(QStringLiteral("statusRegion"), {200, 22});
    fillSearchRegion();
    fillHeadToolsRegion();
    fillResultRegion();
    fillStatusRegion();

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spvHead_);
    column->addWidget(resultRegion_, 1);
    column->addWidget(statusRegion_);

    spvMain_ = makeSplitter(QStringLiteral("spvMain"), Qt::Horizontal, spvNavi_, content);
    spvMain_->setStretchFactor(1, 1);
    return spvMain_;
}

void MainWindow::fillSearchRegion() {
    searchField_ = new ItemSearchField;
    searchField_->setObjectName(QStringLiteral("txtSearchField"));
    searchField_->setPlaceholderText(tr("Search"));
    searchRegion_->layout()->addWidget(searchField_);
}

void MainWindow::fillHeadToolsRegion() {
    btnTabViewMainTable_ = makeViewModeButton(QStringLiteral("btnTabViewMainTable"), 0, tr("Show as List"));
    btnTabViewMainGrid_ = makeViewModeButton(QStringLiteral("btnTabViewMainGrid"), 1, tr("Show as Thumbnails"));
    // Its right button opens the open-with menu.
    btnPlay_ = new ButtonForContextMenu;
    btnPlay_->setObjectName(QStringLiteral("btnPlay"));
    btnPlay_->setText(tr("Play"));
    btnItemAction_ = new ButtonForMenu;
    btnItemAction_->setObjectName(QStringLiteral("btnItemAction"));
    btnItemAction_->setToolTip(tr("Item Commands"));
    btnItemAction_->setIcon(QIcon(QStringLiteral(":/images/icon_gear.png")));
    indProc_ = new QProgressBar;
    indProc_->setObjectName(QStringLiteral("indProc"));
    indProc_->setRange(0, 1);
    indProc_->setTextVisible(false);
    indProc_->setMaximumWidth(40);
    // Shown only while busy; an idle bar would look like an empty box.
    QSizePolicy keepPlace = indProc_->sizePolicy();
    // Retaining the size while hidden keeps the bar's slot in the row, so the other tools don't
    // shift when it appears or goes.
    keepPlace.setRetainSizeWhenHidden(true);
    indProc_->setSizePolicy(keepPlace);
    indProc_->hide();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(btnTabViewMainTable_);
    row->addWidget(btnTabViewMainGrid_);
    row->addWidget(btnPlay_);
    row->addWidget(btnItemAction_);
    row->addWidget(indProc_);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(headToolsRegion_->layout())->addLayout(row);
}

void MainWindow::fillResultRegion() {
    // The table page is added first and the grid page second, giving indices 0 and 1, the tags of
    // the view-mode buttons.
    tabViewMainResult_ = makeStack(QStringLiteral("tabViewMainResult"));
    tablePage_ = makeViewPage(QStringLiteral("tablePage"));
    gridPage_ = makeViewPage(QStringLiteral("gridPage"));
    tabViewMainResult_->addWidget(tablePage_);
    tabViewMainResult_->addWidget(gridPage_);
    resultRegion_->layout()->addWidget(tabViewMainResult_);
}

void MainWindow::fillStatusRegion() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(2, 0, 2, 0);
    // The status stack has stretch 1 and takes the spare width; the slider stack stays at its
    // natural width.
    row->addWidget(buildStatusPages(), 1);
    row->addWidget(buildSliderPages());
    static_cast<QVBoxLayout*>(statusRegion_->layout())->addLayout(row);
}

QWidget* MainWindow::buildStatusPages() {
    tabViewMainStatus_ = makeStack(QStringLiteral("tabViewMainStatus"));
    // Page 0, for the table, holds only an empty label in a zero-margin layout. Page 1, for the
    // grid, holds the page buttons and the range button.
    boxSelectArraylist_ = new BoxSelectArraylist;
    boxSelectArraylist_->setObjectName(QStringLiteral("boxSelectArraylist"));
    (new QVBoxLayout(boxSelectArraylist_))->setContentsMargins(0, 0, 0, 0);
    boxSelectArraylist_->layout()->addWidget(new QLabel);
    tabViewMainStatus_->addWidget(boxSelectArraylist_);

    boxSelectMatrixItem_ = new BoxSelectMatrixItem;
    boxSelectMatrixItem_->setObjectName(QStringLiteral("boxSelectMatrixItem"));
    auto* pageButtons = new QHBoxLayout(boxSelectMatrixItem_);
    pageButtons->setContentsMargins(0, 0, 0, 0);
    btnPagePrev_ = makeButton(QStringLiteral("btnPagePrev"), QStringLiteral("<"));
    btnPagePrev_->setProperty("tag", 0);
    btnPageNext_ = makeButton(QStringLiteral("btnPageNext"), QStringLiteral(">"));
    btnPageNext_->setProperty("tag", 1);
    txtPageResult_ = new QToolButton;
    txtPageResult_->setObjectName(QStringLiteral("txtPageResult"));
    txtPageResult_->setAutoRaise(true);
    txtPageResult_->setFocusPolicy(Qt::NoFocus);
    // InstantPopup opens the button's menu on press instead of triggering an action, so one click
    // on the range text shows the menu.
    txtPageResult_->setPopupMode(QToolButton::InstantPopup);
    txtPageResult_->setText(tr("Results"));
    pageButtons->addWidget(btnPagePrev_);
    pageButtons->addWidget(btnPageNext_);
    pageButtons->addWidget(txtPageResult_);
    pageButtons->addStretch(1);
    tabViewMainStatus_->addWidget(boxSelectMatrixItem_);
    return tabViewMainStatus_;
}

QWidget* MainWindow::buildSliderPages() {
    // Same order as the other stacks: row height at index 0 for the table, cell scale at index 1
    // for the grid. Neither slider takes focus, so keys stay with the focused view.
    tabViewMainSlider_ = makeStack(QStringLiteral("tabViewMainSlider"));
    rowHeightSlider_ = new PWPolishedSlider(Qt::Horizontal);
    rowHeightSlider_->setObjectName(QStringLiteral("rowHeightSlider"));
    rowHeightSlider_->setRange(32, 200);
    rowHeightSlider_->setFocusPolicy(Qt::NoFocus);
    rowHeightSlider_->setMinimumWidth(100);
    tabViewMainSlider_->addWidget(rowHeightSlider_);
    matrixCellScaleSlider_ = new PWPolishedSlider(Qt::Horizontal);
    matrixCellScaleSlider_->setObjectName(QStringLiteral("matrixCellScaleSlider"));
    matrixCellScaleSlider_->setRange(30, 120);  // scales 3.0 to 12.0: cells of 109 to 244
    matrixCellScaleSlider_->setFocusPolicy(Qt::NoFocus);
    matrixCellScaleSlider_->setMinimumWidth(100);
    tabViewMainSlider_->addWidget(matrixCellScaleSlider_);
    return tabViewMainSlider_;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The signal goes out before the base handler runs, while every child widget still exists, so
    // listeners can still read the widgets' state.
    emit windowWillClose();
    QMainWindow::closeEvent(event);
}

}  // namespace cinebrook
