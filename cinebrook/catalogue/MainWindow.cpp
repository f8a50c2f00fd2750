/*
 * Builds the main window's menus and a layout of named, empty regions nested in splitters, and
 * decides whether a close may go ahead. The left column splits the playlist over the preview. The
 * right column stacks a search and tools splitter, the result region, which takes the spare
 * height, and the status strip. A horizontal splitter joins the two columns. Closing consults the
 * last-window handler only when no other visible window or dialog remains.
 */
#include "MainWindow.h"

#include "UserDefaultsExtension.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace cinebrook {

namespace {

QFrame* makeRegion(const QString& name, QSize minimum) {
    auto* region = new QFrame;
    region->setObjectName(name);
    region->setFrameShape(QFrame::StyledPanel);
    region->setMinimumSize(minimum);
    auto* layout = new QVBoxLayout(region);
    // Zero margins let later content fill the frame edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    return region;
}

QSplitter* makeSplitter(const QString& name, Qt::Orientation orientation, QWidget* first, QWidget* second) {
    auto* splitter = new QSplitter(orientation);
    splitter->setObjectName(name);
    // Panes cannot be dragged to nothing, so each region keeps at least its minimum size.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(first);
    splitter->addWidget(second);
    return splitter;
}

QAction* addCommand(QMenu* menu, const QString& title, const QKeySequence& shortcut) {
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    return action;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(userDefaultsExtension_::defaultAppName());
    buildMenus();
    setCentralWidget(buildRegions());
    resize(960, 640);
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    saveAction_ = addCommand(file, tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    quitAction_ = addCommand(file, tr("&Quit Cinebrook"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets Qt move the command into the platform's application menu where one exists.
    quitAction_->setMenuRole(QAction::QuitRole);
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    undoAction_ = addCommand(edit, tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction_ = addCommand(edit, tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
}

QWidget* MainWindow::buildRegions() {
    playlistRegion_ = makeRegion(QStringLiteral("playlistRegion"), {150, 120});
    previewRegion_ = makeRegion(QStringLiteral("previewRegion"), {150, 80});
    spvNavi_ = makeSplitter(QStringLiteral("spvNavi"), Qt::Vertical, playlistRegion_, previewRegion_);

    searchRegion_ = makeRegion(QStringLiteral("searchRegion"), {150, 28});
    headToolsRegion_ = makeRegion(QStringLiteral("headToolsRegion"), {105, 28});
    spvHead_ = makeSplitter(QStringLiteral("spvHead"), Qt::Horizontal, searchRegion_, headToolsRegion_);
    resultRegion_ = makeRegion(QStringLiteral("resultRegion"), {200, 120});
    statusRegion_ = makeRegion(QStringLiteral("statusRegion"), {200, 22});

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spvHead_);
    column->addWidget(resultRegion_, 1);
    column->addWidget(statusRegion_);

    spvMain_ = makeSplitter(QStringLiteral("spvMain"), Qt::Horizontal, spvNavi_, content);
    // Index 1 is the content column, so widening the window widens the results rather than the
    // navigation column.
    spvMain_->setStretchFactor(1, 1);
    return spvMain_;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The handler is asked only when it is set and this is the last shown window. A false answer
    // ignores the event and keeps the window open, while other open windows let it close without
    // asking.
    if (lastWindowCloseHandler_ && isLastShownWindow() && !lastWindowCloseHandler_()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool MainWindow::isLastShownWindow() const {
    // Only visible windows of type Window or Dialog count, so hidden windows, popups and tool
    // windows do not stop the handler from being asked.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != this && window->isVisible() && (type == Qt::Window || type == Qt::Dialog)) return false;
    }
    return true;
}

}  // namespace cinebrook
