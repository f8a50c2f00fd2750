/*
 * Builds a fixed list of checkable label actions once, at construction, from labelColorList.
 * Before each showing it refreshes their check marks from the records that tag_ picks. Each
 * entry's number travels two ways: as the action's data, which updateSubMenu reads, and in the
 * triggered lambda, which passes it to changeLabelColor to write to each target record.
 */
#include "MenuItemLabelColor.h"

#include "CellAttributeExtension.h"
#include "RecordKeys.h"
#include "TBArrayController.h"

#include <QPainter>
#include <QPixmap>

namespace cinebrook {

using platform::objectstore::ObjectRef;

namespace {

constexpr int swatchSide = 12;

// A number without a colour gets an empty icon. Otherwise a transparent 12-pixel square is painted
// with a rounded rectangle, corner radius 3, in the label colour.
QIcon swatchOfLabel(int number) {
    const std::optional<QColor> color = cellAttributeExtension_::getLabelColor(number);
    if (!color) return {};
    QPixmap swatch(swatchSide, swatchSide);
    swatch.fill(Qt::transparent);
    QPainter painter(&swatch);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*color);
    painter.drawPath(cellAttributeExtension_::setRoundPathForRect(QRectF(0, 0, swatchSide, swatchSide), 3));
    return QIcon(swatch);
}

}  // namespace

MenuItemLabelColor::MenuItemLabelColor(int tag, TBArrayController& tbArrayController, QWidget* parent)
    : QMenu(tr("Label"), parent), tag_(tag), tbArrayController_(tbArrayController) {
    setObjectName(QStringLiteral("labelColorMenu"));
    createSubMenu();
    connect(this, &QMenu::aboutToShow, this, [this] { updateSubMenu(); });
}

void MenuItemLabelColor::createSubMenu() {
    for (const QString& entry : cellAttributeExtension_::labelColorList()) {
        // Each entry is "title,number": "Name,3" gives the title "Name" and data 3. A missing
        // number field reads as an empty string and so becomes 0.
        const QStringList fields = entry.split(QLatin1Char(','));
        const int number = fields.value(1).toInt();
        QAction* action = addAction(swatchOfLabel(number), fields.value(0));
        action->setData(number);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, number] { changeLabelColor(number); });
    }
}

std::set<int> MenuItemLabelColor::targetLabelNumbers() const {
    std::set<int> numbers;
    const char* entity = nullptr;
    // Any tag other than the two constants picks no entity and returns an empty set, so no entry
    // gets a check mark.
    if (tag_ == selectedItemsTag) entity = "filelist";
    else if (tag_ == selectedPlaylistTag) entity = "playlist";
    if (!entity) return numbers;
    const std::vector<ObjectRef> targets =
        tbArrayController_.getSelectedObjects(QString::fromLatin1(entity)).value_or(std::vector<ObjectRef>());
    // The set keeps each number once. Selected items carrying 2, 2 and 5 give {2, 5}, and both of
    // those entries are checked.
    for (const ObjectRef& target : targets) numbers.insert(static_cast<int>(target->integerValue(recordKeys::labelColorNo)));
    return numbers;
}

// "None" is never marked: it is what every unlabelled target has.
void MenuItemLabelColor::updateSubMenu() {
    const std::set<int> numbers = targetLabelNumbers();
    for (QAction* action : actions()) {
        const int number = action->data().toInt();
        // Checkable actions toggle themselves when chosen; this resets every mark from the records
        // before the menu opens again.
        action->setChecked(number > 0 && numbers.count(number) > 0);
    }
}

void MenuItemLabelColor::changeLabelColor(int labelColorNo) {
    if (tag_ == selectedItemsTag) {
        for (const ObjectRef& item :
             tbArrayController_.getSelectedObjects(recordKeys::filelist).value_or(std::vector<ObjectRef>()))
            item->setValue(recordKeys::labelColorNo, labelColorNo);
    } else if (tag_ == selectedPlaylistTag) {
        // Only the one node from getSelectedObject is written, and nothing happens when no
        // playlist is selected.
        if (const ObjectRef node = tbArrayController_.getSelectedObject(recordKeys::playlist))
            node->setValue(recordKeys::labelColorNo, labelColorNo);
    }
}

}  // namespace cinebrook
