/*
 * Builds the submenu of play rates and sends the chosen rate to the movie view. The rows are built
 * once at awakeFromNib from the text table of menuItems; only the check marks are refreshed when
 * the submenu opens, by comparing each row's stored rate with the view's current rate.
 */
#include "MenuItemPlayRate.h"

#include "MoviePlayerView.h"

#include <QMenu>

namespace cinebrook {

namespace {

constexpr const char* separatorTitle = "-";
constexpr const char* rateProperty = "playRate";

}  // namespace

MenuItemPlayRate::MenuItemPlayRate(const QString& title, MoviePlayerView& moviePlayerView, QObject* parent)
    : QAction(title, parent), moviePlayerView_(moviePlayerView) {
    setObjectName(QStringLiteral("menuItemPlayRate"));
}

// The submenu goes before the item that shows it.
MenuItemPlayRate::~MenuItemPlayRate() { setMenu(static_cast<QMenu*>(nullptr)); }

QStringList MenuItemPlayRate::menuItems() {
    return {QStringLiteral("x 0.5,0.5,"), QStringLiteral("x 1.0,1.0,"), QStringLiteral("x 1.5,1.5,"),
            QStringLiteral("x 2.0,2.0,"), QStringLiteral("x 4.0,4.0,")};
}

void MenuItemPlayRate::awakeFromNib() {
    subMenu_ = std::make_unique<QMenu>(text());
    subMenu_->setObjectName(QStringLiteral("playRateMenu"));
    // Until the submenu first opens no row is checked; the refresh on opening sets the marks.
    createSubMenu(*subMenu_);
    connect(subMenu_.get(), &QMenu::aboutToShow, this, [this] { updateSubMenu(*subMenu_); });
}

void MenuItemPlayRate::createSubMenu(QMenu& menu) {
    menu.clear();
    for (const QString& entry : menuItems()) {
        // Each entry splits into three fields, the third empty; only the first two are read.
        const QStringList fields = entry.split(QLatin1Char(','));
        if (fields.value(0) == QLatin1String(separatorTitle)) {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(fields.value(0));
        item->setCheckable(true);
        // The rate is stored on the action so the trigger handler and the refresh need not parse
        // the title again.
        item->setProperty(rateProperty, fields.value(1).toFloat());
        connect(item, &QAction::triggered, this, [this, item] { changePlayRate(*item); });
    }
    setMenu(&menu);
}

// Single-precision equality: the rates of the table are exact in a float.
void MenuItemPlayRate::updateSubMenu(QMenu& menu) {
    for (QAction* item : menu.actions()) {
        if (item->isSeparator()) continue;
        item->setChecked(item->property(rateProperty).toFloat() == moviePlayerView_.playRate());
    }
}

// The view keeps the rate and applies it at once only if it is already playing, so choosing a rate
// while paused takes effect at the next play.
void MenuItemPlayRate::changePlayRate(const QAction& item) { moviePlayerView_.setMovieRate(item.property(rateProperty).toFloat()); }

}  // namespace cinebrook
