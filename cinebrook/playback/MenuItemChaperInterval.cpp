/*
 * Builds the submenu of chapter intervals and stores the chosen one in the preferences before
 * asking the chapter controller to make chapters. awakeFromNib creates the owned submenu and
 * rebuilds it each time it opens, so each title counts chapters for the movie loaded then. Each
 * row comes from the text table of menuItems, is split into a title and a count of seconds, and
 * carries those seconds and the interval tag as properties. The check mark goes to the row whose
 * seconds equal the stored preference.
 */
#include "MenuItemChaperInterval.h"

#include "UserDefaultsExtension.h"
#include "ViewChapter.h"

#include <QMenu>

namespace cinebrook {

namespace {

constexpr const char* separatorTitle = "-";
constexpr const char* secondsProperty = "intervalSec";

// Reads the stored interval in seconds; a value missing from the table leaves every row unchecked.
int intervalSetting() { return userDefaultsExtension_::defaultIntValue(QString::fromLatin1(ViewChapter::autoIntervalKey)); }

}  // namespace

MenuItemChaperInterval::MenuItemChaperInterval(const QString& title, ViewChapter& viewChapter, QObject* parent)
    : QAction(title, parent), viewChapter_(viewChapter) {
    setObjectName(QStringLiteral("menuItemChaperInterval"));
}

// The submenu goes before the item that shows it.
MenuItemChaperInterval::~MenuItemChaperInterval() { setMenu(static_cast<QMenu*>(nullptr)); }

QStringList MenuItemChaperInterval::menuItems() {
    return {QStringLiteral("15 sec,15"), QStringLiteral("30 sec,30"),  QStringLiteral("60 sec,60"),
            QStringLiteral("-,0"),       QStringLiteral("5 min,300"), QStringLiteral("10 min,600"),
            QStringLiteral("30 min,1800")};
}

void MenuItemChaperInterval::awakeFromNib() {
    subMenu_ = std::make_unique<QMenu>(text());
    subMenu_->setObjectName(QStringLiteral("chapterIntervalMenu"));
    subMenu_->setTitle(QStringLiteral("chapterIntervalMenu"));
    createSubMenu(*subMenu_);
    // The counts follow the movie loaded when the menu opens.
    connect(subMenu_.get(), &QMenu::aboutToShow, this, [this] { createSubMenu(*subMenu_); });
}

void MenuItemChaperInterval::createSubMenu(QMenu& menu) {
    const int durationSec = viewChapter_.movieDurationSec();
    // Clearing deletes the actions the menu owns, and their connections with them, so rebuilding
    // does not stack handlers.
    menu.clear();
    for (const QString& row : menuItems()) {
        const QStringList fields = row.split(QLatin1Char(','));
        // The separator row "-,0" is skipped here, so every row that reaches the division below
        // has a nonzero count of seconds.
        if (fields.value(0) == QLatin1String(separatorTitle)) {
            menu.addSeparator();
            continue;
        }
        const int seconds = fields.value(1).toInt();
        // The count is whole-number division plus one: a 100 s movie at 15 s gives 100 / 15 + 1 =
        // 7, "15 sec / 7"; a movie of 0 s gives 1 for every row.
        QAction* item = menu.addAction(QStringLiteral("%1 / %2").arg(fields.value(0)).arg(durationSec / seconds + 1));
        item->setCheckable(true);
        item->setProperty(secondsProperty, seconds);
        item->setProperty("tag", intervalTag);
        connect(item, &QAction::triggered, this, [this, item] { changeChapterInterval(*item); });
    }
    updateSubMenu(menu);
    // The menu is attached to the item after each rebuild.
    setMenu(&menu);
}

void MenuItemChaperInterval::updateSubMenu(QMenu& menu) {
    const int setting = intervalSetting();
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) continue;
        item->setChecked(item->property(secondsProperty).toInt() == setting);
    }
}

void MenuItemChaperInterval::changeChapterInterval(const QAction& item) {
    // The interval is stored before the chapters are made, and the item's tag of 1 tells the
    // controller to make them at the interval.
    userDefaultsExtension_::setDefaultIntValue(item.property(secondsProperty).toInt(),
                                               QString::fromLatin1(ViewChapter::autoIntervalKey));
    viewChapter_.createItemChapter(item.property("tag").toInt());
}

}  // namespace cinebrook
