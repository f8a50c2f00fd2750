/*
 * Builds and shows the preferences window and the help window, two top-level widgets that
 * ViewPrefs owns. The constructor builds both, moves them to their stored positions, and then
 * installs ViewPrefs as their event filter. From then on the filter writes a window's frame under
 * its key whenever that window closes while visible. The preferences window holds the general page
 * and the open-with page passed in by the caller, and the general page's theme callback re-themes
 * the main and log windows. Opening either window shows, raises and activates it; the preferences
 * window reloads its general page first.
 */
#include "ViewPrefs.h"

#include "GeneralPreferencesPage.h"
#include "PolishedWindow.h"
#include "UserDefaultsWindowState.h"
#include "WindowCloseKeys.h"

#include <QEvent>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

namespace cinebrook {

namespace {

// The keys for the two stored frames: each is read once at construction and written each time its
// window closes.
const QString prefsFrameKey = QStringLiteral("rectWindowPrefs");
const QString helpFrameKey = QStringLiteral("rectWindowHelp");

// The help text, rendered as Markdown by the help window's QTextBrowser after a UTF-8 conversion,
// so the non-ASCII menu arrows come through intact.
const char* const helpMarkdown = R"(# Cinebrook Help

Cinebrook keeps a library of your videos, sounds and pictures and plays them.

## Importing
Drop files or folders on the list or the thumbnails, or choose **Item ▸ Import…**. Each
imported item gets a thumbnail; **Item ▸ New Thumbnails** makes them again.

## Browsing
The buttons above the list switch between the list and the thumbnails. Type in the search
field to filter the library; the search field's menu chooses what it searches. Playlists and
folders in the left pane gather items: drag items onto a playlist to add them.

## Playing
Double-click an item or press **Play**. The **Movie** menu and the player window's buttons
play, stop, step through the list, repeat, change the size and go full screen. The controller
shows the same controls in a small floating window; the gallery and chapter windows show the
list and the chapters of the playing movie as pictures.

## Information and labels
The preview below the playlists shows the selected item's thumbnail: double-click it to play,
turn the wheel to move through the list. **Item ▸ Information…** shows the selected items'
title, file path, label and thumbnail settings, and changes them; **Item ▸ Label** colours
the selected items, and the playlist menu's **Label** the selected playlist.

## Opening with another application
**Item ▸ Open With** opens the selected items with the file's own application ("Finder") or
with one of your applications. Add applications (programs or `.desktop` entries) on the
**Open With** page of the preferences; drag them to reorder, double-click a name to rename it.

## Preferences
**File ▸ Preferences…** (Ctrl+,) holds the window theme, the questions Cinebrook asks, how
thumbnails are made and how playback repeats. Menu icons can be switched off there; the change
shows at the next start.
)";

}  // namespace

ViewPrefs::ViewPrefs(PolishedWindow& mainWindow, PolishedWindow& logWindow, QWidget* applistPageWidget)
    : mainWindow_(mainWindow), logWindow_(logWindow) {
    buildPrefsWindow(applistPageWidget);
    buildHelpWindow();
    // Positions are applied only after both windows exist, and the filters are installed after
    // that.
    userDefaultsExtension_::setWindowPosition(prefsWindow_.get(), prefsFrameKey);
    userDefaultsExtension_::setWindowPosition(helpWindow_.get(), helpFrameKey);
    prefsWindow_->installEventFilter(this);
    helpWindow_->installEventFilter(this);
}

// The filters are removed while both windows still exist, because the unique_ptr members are
// destroyed only after this body runs.
ViewPrefs::~ViewPrefs() {
    prefsWindow_->removeEventFilter(this);
    helpWindow_->removeEventFilter(this);
}

void ViewPrefs::buildPrefsWindow(QWidget* applistPageWidget) {
    prefsWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    prefsWindow_->setObjectName(QStringLiteral("prefsWindow"));
    prefsWindow_->setWindowTitle(tr("Preferences"));
    tabViewPrefs_ = new QTabWidget(prefsWindow_.get());
    tabViewPrefs_->setObjectName(QStringLiteral("tabViewPrefs"));
    // The page starts without a parent; addTab reparents it, like applistPageWidget, into the tab
    // widget, which then owns both pages.
    generalPage_ = new GeneralPreferencesPage([this] { changeWindowTheme(); });
    generalPage_->setObjectName(QStringLiteral("generalPreferencesPage"));
    tabViewPrefs_->addTab(generalPage_, tr("General"));
    tabViewPrefs_->addTab(applistPageWidget, tr("Open With"));
    auto* column = new QVBoxLayout(prefsWindow_.get());
    column->addWidget(tabViewPrefs_);
    // Sized after the layout holds the tab widget, so the first size is the hint computed from
    // both pages.
    prefsWindow_->resize(prefsWindow_->sizeHint());
    WindowCloseKeys::install(*prefsWindow_);
}

void ViewPrefs::buildHelpWindow() {
    helpWindow_ = std::make_unique<QWidget>(nullptr, Qt::Window);
    helpWindow_->setObjectName(QStringLiteral("helpWindow"));
    helpWindow_->setWindowTitle(tr("Cinebrook Help"));
    helpText_ = new QTextBrowser(helpWindow_.get());
    helpText_->setObjectName(QStringLiteral("helpText"));
    // A clicked link leaves the shown help in place instead of navigating the browser away from
    // it.
    helpText_->setOpenLinks(false);
    helpText_->setMarkdown(QString::fromUtf8(helpMarkdown));
    auto* column = new QVBoxLayout(helpWindow_.get());
    column->addWidget(helpText_);
    helpWindow_->resize(520, 560);
    WindowCloseKeys::install(*helpWindow_);
}

// show maps a hidden window, raise lifts one that lies behind others, and activateWindow gives it
// keyboard focus, so an already open window just comes forward.
void ViewPrefs::bringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void ViewPrefs::openPrefsWindow() {
    // Reloaded on every opening, before the window is shown.
    generalPage_->reload();
    bringToFront(*prefsWindow_);
}

void ViewPrefs::openPrefsWindowWithSender(const QVariant& representedObject) {
    // Only a valid, non-null value changes the tab: 1 (applistPage) selects Open With, and an
    // invalid or null value keeps the current page.
    if (representedObject.isValid() && !representedObject.isNull()) tabViewPrefs_->setCurrentIndex(representedObject.toInt());
    openPrefsWindow();
}

void ViewPrefs::openHelpWindow() { bringToFront(*helpWindow_); }

void ViewPrefs::changeWindowTheme() {
    mainWindow_.changeWindowTheme();
    logWindow_.changeWindowTheme();
}

// Only Close events are acted on, and only for a visible window, so a Close sent to a hidden
// window stores nothing.
bool ViewPrefs::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        if (watched == prefsWindow_.get() && prefsWindow_->isVisible())
            userDefaultsExtension_::saveWindowRect(prefsWindow_.get(), prefsFrameKey);
        else if (watched == helpWindow_.get() && helpWindow_->isVisible())
            userDefaultsExtension_::saveWindowRect(helpWindow_.get(), helpFrameKey);
    }
    // The event is passed on unchanged, so the window still closes.
    return QObject::eventFilter(watched, event);
}

}  // namespace cinebrook
