/*
 * Builds the open-with submenu from the application list controller: a fixed "Finder" entry, the
 * list's entries in arranged order, and "Settings..". Each choice goes out through the Targets
 * callbacks; the menu opens nothing itself. It is built at construction and again before each
 * showing, so changes to the list appear the next time it opens.
 */
#include "MenuItemApplist.h"

#include "ApplicationEntry.h"
#include "RecordKeys.h"
#include "ViewPrefs.h"

namespace cinebrook {

namespace {

// Doubling '&' stops QMenu from taking it as a mnemonic marker: "Tom & Co" becomes "Tom && Co" and
// shows as written.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace

MenuItemApplist::MenuItemApplist(ArrayController& applistArrayController, Targets targets, QWidget* parent)
    : QMenu(parent), applistArrayController_(applistArrayController), targets_(std::move(targets)) {
    setObjectName(QStringLiteral("ApplistMenu"));
    setTitle(tr("Open With"));
    connect(this, &QMenu::aboutToShow, this, [this] { setSubMenuApplist(); });
    setSubMenuApplist();
}

void MenuItemApplist::setSubMenuApplist() {
    clear();
    QAction* finder = addAction(QIcon(QStringLiteral(":/images/icon_finder.png")), QStringLiteral("Finder"));
    connect(finder, &QAction::triggered, this, [this] { targets_.openItemWithApp(nullptr); });
    const std::vector<ObjectRef>& entries = applistArrayController_.arrangedObjects();
    // The separator after "Finder" is added only when there are entries, so an empty list doesn't
    // leave two separators in a row.
    if (!entries.empty()) addSeparator();
    for (const ObjectRef& entry : entries) {
        const QString path = entry->stringValue(recordKeys::filePath);
        QAction* item = addAction(applicationEntry_::icon(path), menuText(entry->stringValue(recordKeys::appName)));
        connect(item, &QAction::triggered, this, [this, entry] { targets_.openItemWithApp(entry); });
    }
    addSeparator();
    QAction* settings = addAction(QIcon(QStringLiteral(":/images/icon_gear.png")), QStringLiteral("Settings.."));
    // The page is stored on the action and read back when it fires, so the callback receives
    // ViewPrefs::applistPage.
    settings->setData(ViewPrefs::applistPage);
    connect(settings, &QAction::triggered, this, [this, settings] { targets_.openPrefsWindowWithSender(settings->data()); });
}

}  // namespace cinebrook
