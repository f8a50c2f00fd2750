/*
 * Fills a combo box from the label colour list, each entry tagged with its number and its name
 * shown in its label colour at full opacity. It also keeps the closed box's text in the selected
 * entry's colour. The constructor fills the entries before connecting currentIndexChanged, then
 * paints once so that the first selection is shown too.
 */
#include "PopUpButtonLabelColor.h"

#include "CellAttributeExtension.h"

#include <QPalette>

namespace cinebrook {

namespace {

// The label's colour at full strength: the 80 % label colour would write pale text.
QColor textColorOfLabel(int number) {
    std::optional<QColor> color = cellAttributeExtension_::getLabelColor(number);
    if (!color) return Qt::black;
    color->setAlphaF(1.0);
    return *color;
}

}  // namespace

PopUpButtonLabelColor::PopUpButtonLabelColor(QWidget* parent) : QComboBox(parent) {
    createSubMenu();
    connect(this, &QComboBox::currentIndexChanged, this, [this] { showSelectedColor(); });
    showSelectedColor();
}

void PopUpButtonLabelColor::createSubMenu() {
    clear();
    for (const QString& entry : cellAttributeExtension_::labelColorList()) {
        // Each list entry is "name,number"; a missing or non-numeric number field reads as 0
        // through value() and toInt().
        const QStringList fields = entry.split(QLatin1Char(','));
        const int number = fields.value(1).toInt();
        addItem(fields.value(0), number);
        setItemData(count() - 1, textColorOfLabel(number), Qt::ForegroundRole);
    }
}

bool PopUpButtonLabelColor::selectItemWithTag(int tag) {
    const int index = findData(tag);
    setCurrentIndex(index);
    return index >= 0;
}

int PopUpButtonLabelColor::selectedTag() const { return currentIndex() < 0 ? -1 : currentData().toInt(); }

void PopUpButtonLabelColor::showSelectedColor() {
    QPalette shown = palette();
    const QColor color = selectedTag() < 0 ? QColor(Qt::black) : textColorOfLabel(selectedTag());
    shown.setColor(QPalette::ButtonText, color);
    shown.setColor(QPalette::Text, color);
    setPalette(shown);
}

}  // namespace cinebrook
