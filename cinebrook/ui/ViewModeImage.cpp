/*
 * Draws the view-mode button icons from their names: the table or grid prefix picks the pattern,
 * the _on or _off suffix picks blue or grey, and any other name gives a null icon.
 */
#include "ViewModeImage.h"

#include <QPainter>
#include <QPixmap>

namespace cinebrook {

namespace {

constexpr int imageExtent = 24;

void drawTableRows(QPainter& painter) {
    // Four 18 by 2 pixel bars at y 4, 9, 14 and 19 leave a 3 pixel margin on each side of the 24
    // pixel image.
    for (int row = 0; row < 4; ++row) painter.drawRect(3, 4 + row * 5, imageExtent - 6, 2);
}

void drawGridCells(QPainter& painter) {
    // Four 8 pixel squares start at 3 and 13 on each axis, leaving a 2 pixel gap and ending at 21.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) painter.drawRect(3 + column * 10, 3 + row * 10, 8, 8);
}

}  // namespace

QIcon viewModeImage(const QString& imageName) {
    const bool isTable = imageName.startsWith(u"btn_view_table_");
    const bool isGrid = imageName.startsWith(u"btn_view_grid_");
    const bool isOn = imageName.endsWith(u"_on");
    if ((!isTable && !isGrid) || (!isOn && !imageName.endsWith(u"_off"))) return {};

    QPixmap image(imageExtent, imageExtent);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isOn ? QColor(0x2a, 0x6f, 0xd6) : QColor(0x9a, 0x9a, 0x9a));
    if (isTable) drawTableRows(painter);
    else drawGridCells(painter);
    painter.end();
    return QIcon(image);
}

}  // namespace cinebrook
