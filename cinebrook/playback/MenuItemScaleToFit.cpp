/*
 * Mirrors the boolean preference "optMovieKeepAspect" in a checkable menu item, inverted: kept
 * aspect shows no check mark. awakeFromNib sets the state once, then a preference observer held by
 * the item sets it again on each change of the key.
 */
#include "MenuItemScaleToFit.h"

#include "UserDefaultsExtension.h"

namespace cinebrook {

namespace {

constexpr int fillingTag = 0;
constexpr int keepingAspectTag = 1;

}  // namespace

MenuItemScaleToFit::MenuItemScaleToFit(const QString& title, QObject* parent) : QAction(title, parent) {
    setObjectName(QStringLiteral("menuItemScaleToFit"));
    setCheckable(true);
}

MenuItemScaleToFit::~MenuItemScaleToFit() = default;

void MenuItemScaleToFit::awakeFromNib() {
    setMenuState();
    // The observer calls back into this item, so it is held as a member and lives only as long as
    // the item does.
    preferenceObserver_ =
        std::make_unique<PreferenceObserver>(QString::fromLatin1(defaultKeyName), this, [this] { setMenuState(); });
}

void MenuItemScaleToFit::setMenuState() {
    const bool keepsAspect = userDefaultsExtension_::defaultBoolValue(QString::fromLatin1(defaultKeyName));
    setChecked(!keepsAspect);
    // The tag names the mode the item switches to when used: 1 while filling, 0 while keeping the
    // aspect.
    setProperty("tag", keepsAspect ? keepingAspectTag : fillingTag);
}

}  // namespace cinebrook
